/*
 * Looks controls up by a linear search in template order, so of two controls sharing an id the
 * first is found.
 */
#include "platform/CDialogTemplate.h"

const ControlSpec* CDialogTemplate::Find(int controlId) const
{
    const int index = IndexOf(controlId);
    return index < 0 ? nullptr : &controls[std::size_t(index)];
}

int CDialogTemplate::IndexOf(int controlId) const
{
    if (controlId == IDC_STATIC)
        return -1;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].id == controlId)
            return int(i);
    return -1;
}
