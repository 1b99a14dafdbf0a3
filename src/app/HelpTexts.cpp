/*
 * Keeps the help texts of the main dialog's controls in one constant table and finds them by
 * control id with a linear search.
 */
#include "app/HelpTexts.h"

// A row holds a control id, a name and the text that ForControl returns. The ids must match those
// of the main dialog's template, but the names need not repeat its captions: 1005 is captioned "X"
// there and named "Autoscale X" here, and 1394 has an empty caption. The rows need no particular
// order. More rows than kMainDialogCount will not compile, while fewer leave empty rows at the
// end, so the count has to change with the table.
const HelpTexts::Entry HelpTexts::kMainDialog[kMainDialogCount] = {
    {1003, "Load", "Load data from file."},
    {1013, "Num points", "Load data from file."},
    {1, "Close", "Close programme."},
    {1001, "Ortho",
     "Orthographic projection: XY distance displays with the same screen distance whatever the Z value."},
    {1002, "Perspctv",
     "Perspective projection: XY distance displays with a shorter screen distance for more distant Z "
     "values."},
    {1392, "Back col", "Show/set the background colour of the graph."},
    {1262, "Point size", "Set the relative symbol size."},
    {1005, "Autoscale X", "Autoscale the X axis."},
    {1006, "Autoscale Y", "Autoscale the Y axis."},
    {1007, "Autoscale Z", "Autoscale the Z axis."},
    {5003, "X Min", "The minimum value of the X axis."},
    {5004, "X Max", "The maximum value of the X axis."},
    {5002, "Y Min", "The minimum value of the Y axis."},
    {1011, "Z Min", "The minimum value of the Z axis."},
    {1012, "Z Max", "The maximum value of the Z axis."},
    {5001, "Y Max", "The maximum value of the Y axis."},
    {1587, "Make / Cancel", "Make: draw around points to select them. Cancel: cancel selection."},
    {1139, "Zoom", "Zoom the selection."},
    {1132, "Copy", "Copy the graph to the clipboard as a bitmap."},
    {1020, "None", "No graph rotation."},
    {1021, "Mouse", "Rotate the graph by dragging with the mouse."},
    {1022, "Auto Y", "Automatically rotate about the Y axis."},
    {1023, "Auto X", "Automatically rotate about the X axis."},
    {1025, "Auto speed", "Set the relative speed of automatic rotation."},
    {1026, "Default", "Set the view to the default oblique angle rotation."},
    {1027, "Front", "View from the front."},
    {1028, "Side", "View from the side."},
    {1029, "Top", "View from the top."},
    {1018, "Make AVI", "Make an avi video file showing graph rotation."},
    {1394, "cur col", "Show/set the selection colour."},
    {1579, "Colour sel", "Colour the selection with the selection colour."},
    {1310, "On click", "Choose what happens when you click the graph."},
    {1004, "Paste", "Paste data from the clipboard."},
    {1008, "Clicked X", "Show coordinate of clicked point in X dimension."},
    {1009, "Clicked Y", "Show coordinate of clicked point in Y dimension."},
    {1010, "Clicked Z", "Show coordinate of clicked point in Z dimension."},
    {1309, "Source X", "Show data dimension displayed on X axis."},
    {1041, "Source X arrows", "Set data dimension displayed on X axis."},
    {1308, "Source Y", "Show data dimension displayed on Y axis."},
    {1043, "Source Y arrows", "Set data dimension displayed on Y axis."},
    {1311, "Source Z", "Show data dimension displayed on Z axis."},
    {1042, "Source Z arrows", "Set data dimension displayed on Z axis."},
    {1014, "Num dim", "Show number of dimensions of data."},
    {1015, "List cols", "List the colours of the data points."},
    {1312, "Source Col", "Show which data dimension acts as colour index. 0 means none."},
    {1044, "Source Col arrows", "Set which data dimension acts as colour index. 0 means none."},
    {1016, "Clicked Col", "Show colour of clicked point."},
    {1017, "Clicked id", "Show ID of clicked point."},
};

// Gives null for a control without a row, such as the "?" button or the hidden Cancel button, so
// callers must test the result. The text is a string literal: it stays valid for the whole run and
// must not be freed.
const char* HelpTexts::ForControl(int id)
{
    // The first match wins, so a second row with the same id would never be reached. For 5001 the
    // search stops at the Y Max row.
    for (const Entry& entry : kMainDialog)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}
