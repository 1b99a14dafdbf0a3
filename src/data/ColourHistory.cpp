#include "data/ColourHistory.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

constexpr std::size_t kPaletteSize = 256;

// Palette of up to 256 colours with a small open-addressing table: at most
// 256 of its 512 slots are ever used, so a probe always ends.
class PaletteBuilder {
public:
    // The palette entry of colour, added when new; false when the palette is full.
    bool Code(COLORREF colour, std::uint8_t& code)
    {
        std::size_t slot = (colour * 2654435761u) >> 23;
        for (;; slot = (slot + 1) & (kSlots - 1)) {
            if (!m_used[slot]) {
                if (palette.size() == kPaletteSize)
                    return false;
                m_used[slot] = true;
                m_keys[slot] = colour;
                m_codes[slot] = std::uint8_t(palette.size());
                palette.push_back(colour);
                code = m_codes[slot];
                return true;
            }
            if (m_keys[slot] == colour) {
                code = m_codes[slot];
                return true;
            }
        }
    }
    std::vector<COLORREF> palette;

private:
    static constexpr std::size_t kSlots = 512;
    std::array<bool, kSlots> m_used{};
    std::array<COLORREF, kSlots> m_keys{};
    std::array<std::uint8_t, kSlots> m_codes{};
};

// Calls f(i) for each changed point i of a step, in point order.
template <typename F>
void ForEachChanged(const std::vector<std::uint32_t>& indices, const std::vector<std::uint64_t>& changed, F f)
{
    for (const std::uint32_t i : indices)
        f(std::size_t(i));
    for (std::size_t w = 0; w < changed.size(); ++w) {
        for (std::uint64_t bits = changed[w]; bits != 0; bits &= bits - 1)
            f(w * 64 + std::size_t(__builtin_ctzll(bits)));
    }
}

} // namespace

std::size_t ColourHistory::Packed::Bytes() const
{
    return palette.capacity() * sizeof(COLORREF) + codes.capacity() + raw.capacity() * sizeof(COLORREF);
}

std::string ColourHistory::UndoName() const
{
    return CanUndo() ? m_steps[m_done - 1].name : std::string();
}

std::string ColourHistory::RedoName() const
{
    return CanRedo() ? m_steps[m_done].name : std::string();
}

void ColourHistory::Reset()
{
    m_steps.clear();
    m_done = 0;
    m_bytes = 0;
}

bool ColourHistory::Record(const std::string& name, std::span<const COLORREF> before,
                           std::span<const COLORREF> after, ColourIndex index)
{
    if (after.size() != before.size()) {
        // A change the history cannot hold: the older steps would no longer
        // lead back from the new colours.
        Reset();
        return false;
    }
    return RecordWith(
        name, before, [after](std::size_t i) { return after[i]; }, index);
}

bool ColourHistory::RecordSelection(const std::string& name, std::span<const COLORREF> colours,
                                    std::span<const std::uint8_t> flags, COLORREF to, ColourIndex index)
{
    const std::size_t flagged = std::min(flags.size(), colours.size());
    return RecordWith(
        name, colours, [&](std::size_t i) { return i < flagged && flags[i] != 0 ? to : colours[i]; }, index);
}

bool ColourHistory::RecordSwap(const std::string& name, std::span<const COLORREF> colours, COLORREF from,
                               COLORREF to, ColourIndex index)
{
    return RecordWith(
        name, colours, [&](std::size_t i) { return colours[i] == from ? to : colours[i]; }, index);
}

template <class After>
bool ColourHistory::RecordWith(const std::string& name, std::span<const COLORREF> before, After after,
                               ColourIndex index)
{
    const std::size_t n = before.size();
    if (n > std::size_t(UINT32_MAX)) {
        Reset();
        return false;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += before[i] != after(i);
    if (count == 0 && index.before == index.after)
        return false;

    // Drop what could be redone: the new step follows the done ones.
    while (m_steps.size() > m_done) {
        m_bytes -= m_steps.back().bytes;
        m_steps.pop_back();
    }

    // The smaller of an index list and a bit per point; the colours are at
    // most four bytes each, and nearly nothing when all are the same. A step
    // whose positions alone exceed the bound is not built at all.
    const bool useBits = (n + 63) / 64 * 8 < count * 4;
    const std::size_t positionBytes = useBits ? (n + 63) / 64 * 8 : count * 4;
    if (positionBytes > m_limits.maxBytes) {
        Reset();
        return false;
    }

    try {
        Step step;
        step.name = name;
        step.pointCount = n;
        step.index = index;
        if (useBits) {
            step.changed.assign((n + 63) / 64, 0);
            for (std::size_t i = 0; i < n; ++i)
                if (before[i] != after(i))
                    step.changed[i / 64] |= std::uint64_t(1) << (i % 64);
        } else {
            step.indices.reserve(count);
            for (std::size_t i = 0; i < n; ++i)
                if (before[i] != after(i))
                    step.indices.push_back(std::uint32_t(i));
        }
        auto pack = [&](auto colours, Packed& packed) {
            PaletteBuilder builder;
            packed.codes.reserve(count);
            bool fits = true;
            ForEachChanged(step.indices, step.changed, [&](std::size_t i) {
                std::uint8_t code = 0;
                if (fits && builder.Code(colours(i), code))
                    packed.codes.push_back(code);
                else
                    fits = false;
            });
            if (fits) {
                packed.palette = std::move(builder.palette);
                packed.palette.shrink_to_fit();
                if (packed.palette.size() == 1)
                    std::vector<std::uint8_t>().swap(packed.codes);
                return;
            }
            std::vector<std::uint8_t>().swap(packed.codes);
            packed.raw.reserve(count);
            ForEachChanged(step.indices, step.changed,
                           [&](std::size_t i) { packed.raw.push_back(colours(i)); });
        };
        pack([before](std::size_t i) { return before[i]; }, step.before);
        pack(after, step.after);
        step.bytes = sizeof(Step) + step.name.capacity() + step.indices.capacity() * sizeof(std::uint32_t) +
                     step.changed.capacity() * sizeof(std::uint64_t) + step.before.Bytes() +
                     step.after.Bytes();
        m_bytes += step.bytes;
        m_steps.push_back(std::move(step));
        m_done = m_steps.size();
    } catch (const std::bad_alloc&) {
        // Without this step the older ones no longer lead back from the
        // current colours: forget them all rather than undo wrongly.
        Reset();
        return false;
    }
    Trim();
    return CanUndo();
}

void ColourHistory::Trim()
{
    while (!m_steps.empty() && (m_steps.size() > m_limits.maxSteps || m_bytes > m_limits.maxBytes)) {
        m_bytes -= m_steps.front().bytes;
        m_steps.pop_front();
        if (m_done > 0)
            --m_done;
    }
}

bool ColourHistory::Apply(const Step& step, const Packed& colours, std::span<COLORREF> target)
{
    if (target.size() != step.pointCount)
        return false;
    std::size_t j = 0;
    ForEachChanged(step.indices, step.changed, [&](std::size_t i) { target[i] = colours.At(j++); });
    return true;
}

bool ColourHistory::Undo(std::span<COLORREF> colours, int* colourIndex)
{
    if (!CanUndo() || !Apply(m_steps[m_done - 1], m_steps[m_done - 1].before, colours))
        return false;
    --m_done;
    if (colourIndex)
        *colourIndex = m_steps[m_done].index.before;
    return true;
}

bool ColourHistory::Redo(std::span<COLORREF> colours, int* colourIndex)
{
    if (!CanRedo() || !Apply(m_steps[m_done], m_steps[m_done].after, colours))
        return false;
    if (colourIndex)
        *colourIndex = m_steps[m_done].index.after;
    ++m_done;
    return true;
}
