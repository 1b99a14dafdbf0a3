#pragma once

#include "data/NumberForm.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The readers' fast way through a block of text: numbers separated by white
// space and commas, read 64 bytes at a time. Each 64 bytes are classified at
// once (separators, digits, points, exponent letters, signs), so every token's
// start and end are known before it is read, and the tokens are read
// independently of each other instead of one character after the other. A
// token the fast way takes is one number in the form with at most 8 digits
// before and 8 after the point, an exponent of at most 3 digits, and a value
// NumberForm::NearestFloat is sure of; it reads to exactly the float
// NumberForm::Parse gives. Any other token (a long mantissa, two numbers
// without a separator, a word) is left to the caller at its start.
//
// The text must be readable kBefore bytes before the first byte handed over
// and kAfter bytes after the limit (the bytes there may be anything); the
// readers' block buffers carry that margin.
class NumberScanner {
public:
    static constexpr std::size_t kBefore = 8;
    static constexpr std::size_t kAfter = 64;

    // Reads the numbers of text[pos, limit) and hands each value to store, in
    // order. pos is a token's start or a separator; a token ends at limit at
    // the latest (the caller's text holds a separator at limit - 1, or ends
    // there). Returns the start of the first token not taken, or limit when
    // all were.
    template <typename Store>
    static std::size_t Scan(const char* text, std::size_t pos, std::size_t limit, Store&& store)
    {
        while (pos < limit) {
            Classes c = Classify(text + pos);
            const std::size_t room = limit - pos;
            // Positions at or past limit count as separators: a token that
            // starts before limit ends before it.
            if (room < 64)
                c.separators |= ~0ull << room;
            // Token starts follow a separator (or open the 64 bytes, which
            // start at a token's start or a separator); token ends are the
            // separators that follow a token. They pair up in order.
            const std::uint64_t starts = ~c.separators & ((c.separators << 1) | 1);
            const std::uint64_t ends = c.separators & ~(c.separators << 1) & ~1ull;
            // Plain: digits, points and minus signs at token starts only, as
            // in most tables; their tokens take the shortest way. Only other
            // 64 bytes need the exponent letters and signs told apart.
            const bool plain = ((c.unplain | (c.minus & ~starts)) & ~c.separators) == 0;
            if (plain) {
                // Within the tokens: no exponent letters, only minus signs.
                c.signs = c.minus;
                c.other = c.unplain;
            } else {
                ClassifyRest(text + pos, c);
            }
            std::ptrdiff_t taken;
            if (plain)
                taken = Tokens<Kind::Plain>(text + pos, c, starts, ends, store);
            else if (WellFormed(c, starts))
                taken = Tokens<Kind::WellFormed>(text + pos, c, starts, ends, store);
            else
                taken = Tokens<Kind::Any>(text + pos, c, starts, ends, store);
            if (taken < 0)
                return pos + std::size_t(-taken - 1);
            pos += std::size_t(taken);
        }
        return limit;
    }

private:
    // What the tokens of 64 bytes hold, for the way their tokens take.
    enum class Kind {
        Plain,      // digits, points and minus signs at token starts only
        WellFormed, // each token in the number form's order (WellFormed)
        Any,
    };

    // One bit per byte of 64, bit i for byte i.
    struct Classes {
        std::uint64_t separators = 0; // white space and commas
        std::uint64_t points = 0;
        std::uint64_t minus = 0;   // -
        std::uint64_t unplain = 0; // none of the above nor a digit
        // Told apart only where tokens hold unplain bytes (ClassifyRest).
        std::uint64_t exponents = 0; // e and E
        std::uint64_t signs = 0;     // + and -
        std::uint64_t other = 0;     // none of the classes
    };

#if defined(__SSE2__)
    static std::uint64_t Mask(__m128i x0, __m128i x1, __m128i x2, __m128i x3)
    {
        return std::uint64_t(unsigned(_mm_movemask_epi8(x0))) |
               (std::uint64_t(unsigned(_mm_movemask_epi8(x1))) << 16) |
               (std::uint64_t(unsigned(_mm_movemask_epi8(x2))) << 32) |
               (std::uint64_t(unsigned(_mm_movemask_epi8(x3))) << 48);
    }

    static __m128i Load16(const char* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
#endif

    static Classes Classify(const char* p)
    {
        Classes c;
#if defined(__SSE2__)
        __m128i separators[4], points[4], minus[4], plain[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i x = Load16(p + 16 * k);
            // Signed compares after an offset test byte ranges: 9 to 13 (tab
            // to carriage return) and '0' to '9' land on -128 and up.
            const __m128i control = _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(0x80 - 9)),
                                                   _mm_set1_epi8(static_cast<char>(-128 + 5)));
            separators[k] = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(',')), _mm_cmpeq_epi8(x, _mm_set1_epi8(' '))),
                control);
            const __m128i digit =
                _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                               _mm_set1_epi8(static_cast<char>(-128 + 10)));
            points[k] = _mm_cmpeq_epi8(x, _mm_set1_epi8('.'));
            minus[k] = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
            plain[k] = _mm_or_si128(_mm_or_si128(separators[k], digit), _mm_or_si128(points[k], minus[k]));
        }
        c.separators = Mask(separators[0], separators[1], separators[2], separators[3]);
        c.points = Mask(points[0], points[1], points[2], points[3]);
        c.minus = Mask(minus[0], minus[1], minus[2], minus[3]);
        c.unplain = ~Mask(plain[0], plain[1], plain[2], plain[3]);
#else
        for (int i = 0; i < 64; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            const std::uint64_t bit = std::uint64_t(1) << i;
            if (NumberForm::IsSpace(b) || b == ',')
                c.separators |= bit;
            else if (b == '.')
                c.points |= bit;
            else if (b == '-')
                c.minus |= bit;
            else if (!NumberForm::IsDigit(b))
                c.unplain |= bit;
        }
#endif
        return c;
    }

    static void ClassifyRest(const char* p, Classes& c)
    {
#if defined(__SSE2__)
        __m128i exponents[4], signs[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i x = Load16(p + 16 * k);
            exponents[k] = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
            signs[k] =
                _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('+')), _mm_cmpeq_epi8(x, _mm_set1_epi8('-')));
        }
        c.exponents = Mask(exponents[0], exponents[1], exponents[2], exponents[3]);
        c.signs = Mask(signs[0], signs[1], signs[2], signs[3]);
#else
        for (int i = 0; i < 64; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            const std::uint64_t bit = std::uint64_t(1) << i;
            if (b == 'e' || b == 'E')
                c.exponents |= bit;
            else if (b == '+' || b == '-')
                c.signs |= bit;
        }
#endif
        c.other = c.unplain & ~(c.exponents | c.signs);
    }

    // Whether every token of the 64 bytes has the number form's parts in
    // its order, so that Token need not look: no byte outside the classes,
    // signs only at a token's start or after an exponent letter, at most one
    // point and one exponent letter, and no point after the letter. Added to
    // the bytes of the tokens, a point (or letter) carries through the rest
    // of its token: a second one there survives the sum, and the bits the
    // sum changes from a letter on are those a point must not take.
    static bool WellFormed(const Classes& c, std::uint64_t starts)
    {
        const std::uint64_t inTokens = ~c.separators;
        const std::uint64_t withExponents = inTokens + c.exponents;
        return ((c.other & inTokens) | (c.signs & ~(starts | (c.exponents << 1))) |
                ((inTokens + c.points) & c.points) | (withExponents & c.exponents) |
                ((withExponents ^ inTokens) & c.points)) == 0;
    }

    static std::uint64_t Load8(const char* p)
    {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        if constexpr (std::endian::native != std::endian::little)
            bytes = __builtin_bswap64(bytes);
        return bytes;
    }

    // The value of 8 digits, the first in the lowest byte, each byte holding
    // its digit in the low four bits (and nothing else in the high four;
    // leading zeros for fewer digits).
    static std::uint64_t Digits8(std::uint64_t bytes)
    {
        std::uint64_t v = bytes & 0x0F0F0F0F0F0F0F0Full;
        v = (v * 10) + (v >> 8);
        return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
               32;
    }

    // Reads the tokens of the 64 bytes at p: how far the next 64 start
    // (64, or the start of a token that runs past them), or -1 - start of a
    // token not taken.
    template <Kind kKind, typename Store>
    static std::ptrdiff_t Tokens(const char* p, const Classes& c, std::uint64_t starts, std::uint64_t ends,
                                 Store& store)
    {
        while (starts != 0) {
            const int start = std::countr_zero(starts);
            if (ends == 0) {
                // The token runs past these 64 bytes: classify again from its
                // start, unless it fills all 64 (never a short number).
                return start == 0 ? -1 : start;
            }
            const int end = std::countr_zero(ends);
            float value;
            if (!(kKind == Kind::Plain && PlainToken(p, c, start, end, value)) &&
                !Token<kKind == Kind::WellFormed>(p, c, start, end, value))
                return -1 - start;
            store(value);
            starts &= starts - 1;
            ends &= ends - 1;
        }
        return 64;
    }

    // Token for a token of digits with at most one point and a minus sign
    // only at its start (the caller has seen to the rest): up to 8 digits and
    // point whose value is an exact float. Any other (true or not a number) is
    // left to Token.
    static bool PlainToken(const char* p, const Classes& c, int start, int end, float& value)
    {
        const std::uint64_t token = (~0ull << start) ^ (~0ull << end); // end < 64
        const std::uint64_t points = c.points & token;
        const int negative = int((c.minus >> start) & 1);
        const int hasPoint = points != 0 ? 1 : 0;
        const int point = std::countr_zero(points | (std::uint64_t(1) << end));
        const int fraction = end - point - hasPoint;
        const int digits = end - start - negative - hasPoint;
        // The digits and the point within 8 bytes.
        if ((points & (points - 1)) != 0 || digits == 0 || digits + hasPoint > 8)
            return false;
        // The token's last 8 bytes, the point taken out by moving the bytes
        // before it up by one: the digits in a row.
        std::uint64_t bytes = Load8(p + end - 8);
        const std::uint64_t below = kLowBytes[8 - fraction] & (0 - std::uint64_t(hasPoint));
        bytes = ((bytes << 8) & below) | (bytes & ~below);
        const std::uint64_t mantissa = Digits8(bytes & kKeep[digits]);
        if (!NumberForm::kSingleRounding || mantissa > (std::uint64_t(1) << 24))
            return false;
        // As NumberForm::NearestFloat: an exact float divided by an exact
        // power of ten, rounded once. The sign comes with the power (rounding
        // to nearest is symmetric, and 0 / -p is -0), so the quotient goes
        // straight to the table without a trip through an integer register.
        value = float(std::int32_t(mantissa)) / kSignedPowers[negative][fraction];
        return true;
    }

    // Reads the token [start, end) of the 64 bytes at p (classified as c):
    // true with its value when it is one number the fast way takes. With
    // kWellFormed the caller has found the 64 bytes WellFormed.
    template <bool kWellFormed>
    static bool Token(const char* p, const Classes& c, int start, int end, float& value)
    {
        const std::uint64_t token = (~0ull << start) ^ (~0ull << end); // end < 64
        const std::uint64_t exponents = c.exponents & token;
        const std::uint64_t signs = c.signs & token;
        const std::uint64_t points = c.points & token;
        // The exponent letter, or end without one.
        const int mantissaEnd = std::countr_zero(exponents | (std::uint64_t(1) << end));
        if constexpr (!kWellFormed) {
            // Only digits, a sign at the start or after the exponent letter,
            // one point before the exponent and one exponent letter.
            const std::uint64_t first = std::uint64_t(1) << start;
            const std::uint64_t misfits = (token & c.other) | (signs & ~(first | (exponents << 1))) |
                                          (exponents & (exponents - 1)) | (points & (points - 1)) |
                                          (points >> mantissaEnd);
            if (misfits != 0)
                return false;
        }
        const int hasSign = int((signs >> start) & 1);
        const int hasPoint = points != 0 ? 1 : 0;
        const int point = std::countr_zero(points | (std::uint64_t(1) << mantissaEnd));
        const int fraction = mantissaEnd - point - hasPoint;
        const int digits = mantissaEnd - start - hasSign - hasPoint;
        if (digits == 0)
            return false;
        std::uint64_t mantissa;
        if (digits + hasPoint <= 8) {
            // The mantissa's last 8 bytes, the point taken out by moving the
            // bytes before it up by one: the digits in a row.
            std::uint64_t bytes = Load8(p + mantissaEnd - 8);
            const std::uint64_t below = kLowBytes[8 - fraction] & (0 - std::uint64_t(hasPoint));
            bytes = ((bytes << 8) & below) | (bytes & ~below);
            mantissa = Digits8(bytes & kKeep[digits]);
        } else {
            // Up to 8 digits on either side of the point, read apart.
            const int whole = point - start - hasSign;
            if (whole > 8 || fraction > 8)
                return false;
            mantissa = Digits8(Load8(p + point - 8) & kKeep[whole]) * kPowers10[fraction] +
                       Digits8(Load8(p + mantissaEnd - 8) & kKeep[fraction]);
        }
        // The exponent without a branch: about as many tokens of a table
        // have one as not, which no predictor guesses. Without a letter the
        // exponent has no digits and reads as 0.
        const int hasExponent = exponents != 0 ? 1 : 0;
        const int exponentSign = hasExponent & int((signs >> mantissaEnd >> 1) & 1);
        const int exponentDigits = hasExponent * (end - mantissaEnd - 1 - exponentSign);
        if (unsigned(exponentDigits - hasExponent) > 2u)
            return false;
        const int exponent = int(Digits8(Load8(p + end - 8) & kKeep[exponentDigits]));
        const int exponentNegative = hasExponent & int((c.minus >> mantissaEnd >> 1) & 1);
        const int scale = (exponent ^ -exponentNegative) + exponentNegative - fraction;
        return NumberForm::NearestFloat(mantissa, scale, ((c.minus >> start) & 1) != 0, value);
    }

    // The last n bytes of 8 (n from 0 to 8), and the first n.
    static constexpr std::uint64_t kKeep[] = {0,
                                              0xFF00000000000000ull,
                                              0xFFFF000000000000ull,
                                              0xFFFFFF0000000000ull,
                                              0xFFFFFFFF00000000ull,
                                              0xFFFFFFFFFF000000ull,
                                              0xFFFFFFFFFFFF0000ull,
                                              0xFFFFFFFFFFFFFF00ull,
                                              0xFFFFFFFFFFFFFFFFull};
    static constexpr std::uint64_t kLowBytes[] = {0,
                                                  0x00000000000000FFull,
                                                  0x000000000000FFFFull,
                                                  0x0000000000FFFFFFull,
                                                  0x00000000FFFFFFFFull,
                                                  0x000000FFFFFFFFFFull,
                                                  0x0000FFFFFFFFFFFFull,
                                                  0x00FFFFFFFFFFFFFFull,
                                                  0xFFFFFFFFFFFFFFFFull};
    // 10^0 to 10^8 as floats, positive and negative.
    static constexpr float kSignedPowers[2][9] = {
        {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f},
        {-1e0f, -1e1f, -1e2f, -1e3f, -1e4f, -1e5f, -1e6f, -1e7f, -1e8f}};
    static constexpr std::uint64_t kPowers10[] = {1,      10,      100,      1000,     10000,
                                                  100000, 1000000, 10000000, 100000000};
};
