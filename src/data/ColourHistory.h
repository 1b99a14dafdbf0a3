#pragma once

#include "data/Colour.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

// How much undo the colour history keeps: whichever bound is reached first
// drops the oldest steps.
struct ColourHistoryLimits {
    std::size_t maxBytes = std::size_t(64) << 20;
    std::size_t maxSteps = 50;
};

// The colour index (the dimension the colour scale follows, 0 for none)
// before and after a step of the colour history: undoing a change of the
// index gives the old index back with the old colours.
struct ColourIndexChange {
    int before = 0;
    int after = 0;
};

// Undo and redo of changes of the points' colours. Each step keeps its name
// (the caption of the action, such as "Colour sel") and only what changed: the
// changed points, as a list of indices or, when that is smaller, a bit per
// point, and their old and new colours, each as one colour when all are equal,
// as a byte per point with a palette when there are at most 256 different
// ones, else as four bytes. A recolouring of every point by the colour scale
// thus costs about 2 bytes per point, one of arbitrary colours at most 8.2.
class ColourHistory {
public:
    explicit ColourHistory(ColourHistoryLimits limits = {}) : m_limits(limits) {}

    using ColourIndex = ColourIndexChange;

    // Records the change from before to after (one colour per point, both of
    // the same length) as a step named name, after the steps that can be
    // undone; steps that could be redone are dropped. Nothing is recorded
    // (false) when neither a colour nor the colour index changed. A change that cannot be recorded (lengths
    // that differ, a step too large for the memory bound on its own) empties
    // the history, since older steps could no longer be reached.
    bool Record(const std::string& name, std::span<const COLORREF> before, std::span<const COLORREF> after,
                ColourIndex index = {});
    // Record of the change about to be made to colours, from the colours as
    // they stand and the change itself, with no copy of either side: colour
    // to for every point whose flag is non-zero (flags beyond the colours are
    // ignored), or to for every point of colour from. The same step as Record
    // of the colours before and after.
    bool RecordSelection(const std::string& name, std::span<const COLORREF> colours,
                         std::span<const std::uint8_t> flags, COLORREF to, ColourIndex index = {});
    bool RecordSwap(const std::string& name, std::span<const COLORREF> colours, COLORREF from, COLORREF to,
                    ColourIndex index = {});

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_steps.size(); }
    // Names of the step Undo and Redo would take back or do again; empty when none.
    std::string UndoName() const;
    std::string RedoName() const;

    // Takes back the newest done step (Undo) or does the next undone step again
    // (Redo) on colours, and sets colourIndex (when given) to the index the
    // step left. False, with colours and index untouched, when there is no
    // such step or colours is not of the recorded length.
    bool Undo(std::span<COLORREF> colours, int* colourIndex = nullptr);
    bool Redo(std::span<COLORREF> colours, int* colourIndex = nullptr);

    // Forgets every step, as after a load.
    void Reset();

    // Memory the steps hold, bookkeeping included.
    std::size_t Bytes() const { return m_bytes; }
    std::size_t Steps() const { return m_steps.size(); }

private:
    // Colours of the changed points, in point order.
    struct Packed {
        std::vector<COLORREF> palette;   // the one colour, or the palette
        std::vector<std::uint8_t> codes; // palette entries; empty for one colour
        std::vector<COLORREF> raw;       // all colours when more than 256 differ
        COLORREF At(std::size_t j) const
        {
            if (!raw.empty())
                return raw[j];
            return codes.empty() ? palette[0] : palette[codes[j]];
        }
        std::size_t Bytes() const;
    };

    struct Step {
        std::string name;
        std::size_t pointCount = 0;
        std::vector<std::uint32_t> indices; // the changed points, or
        std::vector<std::uint64_t> changed; // a bit per point
        Packed before;
        Packed after;
        ColourIndex index;
        std::size_t bytes = 0;
    };

    // Record with the colours after the change given point by point (after(i)).
    template <class After>
    bool RecordWith(const std::string& name, std::span<const COLORREF> before, After after,
                    ColourIndex index);
    static bool Apply(const Step& step, const Packed& colours, std::span<COLORREF> target);
    void Trim();

    ColourHistoryLimits m_limits;
    std::deque<Step> m_steps;
    std::size_t m_done = 0; // steps that are done (the rest can be redone)
    std::size_t m_bytes = 0;
};
