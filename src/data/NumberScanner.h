#pragma once

#include "data/Intrinsics.h"
#include "data/NumberForm.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define KORDANE_SCAN_WIDE "avx512f,avx512bw,avx512vl,avx512dq,avx512cd,avx512vbmi,avx512vbmi2,bmi2"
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
#if defined(KORDANE_SCAN_WIDE)
        if (Wide())
            return ScanWide(text, pos, limit, store);
#endif
        return ScanNarrow(text, pos, limit, store);
    }

    // Scan the portable way, whatever the processor: for the tests, which
    // hold the two ways to the same numbers.
    template <typename Store>
    static std::size_t ScanNarrow(const char* text, std::size_t pos, std::size_t limit, Store&& store)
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

#if defined(KORDANE_SCAN_WIDE)
    // Whether this processor has what ScanWide needs: 64-byte registers with
    // byte compress and byte permute.
    static bool Wide()
    {
        static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                                __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
                                __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
        return has;
    }

    // Scan with 64-byte registers: the 64 bytes classified in one go, and the
    // plain tokens read eight at a time, one to a register lane. The other
    // tokens take the portable way. Same numbers as ScanNarrow, whose loop
    // this repeats: code for these registers has to lie in a function built
    // for them, or the register work would not be inlined.
    template <typename Store>
    [[gnu::target(KORDANE_SCAN_WIDE)]] static std::size_t ScanWide(const char* text, std::size_t pos,
                                                                   std::size_t limit, Store& store)
    {
        while (pos < limit) {
            Classes c = ClassifyWide(text + pos);
            const std::size_t room = limit - pos;
            if (room < 64)
                c.separators |= ~0ull << room;
            const std::uint64_t starts = ~c.separators & ((c.separators << 1) | 1);
            const std::uint64_t ends = c.separators & ~(c.separators << 1) & ~1ull;
            const bool plain = ((c.unplain | (c.minus & ~starts)) & ~c.separators) == 0;
            std::ptrdiff_t taken;
            if (plain) {
                c.signs = c.minus;
                c.other = c.unplain;
                taken = TokensWide<Kind::Plain>(text + pos, c, starts, ends, store);
            } else {
                ClassifyRestWide(text + pos, c);
                if (WellFormed(c, starts))
                    taken = TokensWide<Kind::WellFormed>(text + pos, c, starts, ends, store);
                else
                    taken = Tokens<Kind::Any>(text + pos, c, starts, ends, store);
            }
            if (taken < 0)
                return pos + std::size_t(-taken - 1);
            pos += std::size_t(taken);
        }
        return limit;
    }
#endif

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

#if defined(KORDANE_SCAN_WIDE)
    [[gnu::target(KORDANE_SCAN_WIDE)]] static Classes ClassifyWide(const char* p)
    {
        const __m512i x = _mm512_loadu_si512(p);
        // Unsigned compares after an offset test byte ranges: tab to carriage
        // return, and the digits.
        const std::uint64_t separators =
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(',')) |
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' ')) |
            _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(9)), _mm512_set1_epi8(5));
        const std::uint64_t digits =
            _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
        Classes c;
        c.separators = separators;
        c.points = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('.'));
        c.minus = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('-'));
        c.unplain = ~(separators | digits | c.points | c.minus);
        return c;
    }

    [[gnu::target(KORDANE_SCAN_WIDE)]] static void ClassifyRestWide(const char* p, Classes& c)
    {
        const __m512i x = _mm512_loadu_si512(p);
        c.exponents =
            _mm512_cmpeq_epi8_mask(_mm512_or_si512(x, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('e'));
        c.signs = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('+')) | c.minus;
        c.other = c.unplain & ~(c.exponents | c.signs);
    }

    // The value of each lane's last count bytes (0 to 8) as decimal digits,
    // the first the highest: in pairs, fours, then eights.
    [[gnu::target(KORDANE_SCAN_WIDE)]] static __m512i LaneDigits(__m512i bytes, __m512i count)
    {
        const __m512i keep = _mm512_sllv_epi64(
            _mm512_set1_epi64(-1), _mm512_sub_epi64(_mm512_set1_epi64(64), _mm512_slli_epi64(count, 3)));
        const __m512i values = _mm512_and_si512(keep, _mm512_and_si512(bytes, _mm512_set1_epi8(0x0F)));
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi16(0x010A));
        const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
        return _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)),
                                _mm512_srli_epi64(fours, 32));
    }

    // What the lanes' mantissas hold: in each lane's 8 bytes the mantissa is
    // the last length bytes, a sign first where signed.
    struct LaneMantissas {
        __m512i value;    // the digits without the point
        __m512i fraction; // digits after the point
        __mmask8 bad;     // no digit, more than 8 bytes of digits and point, or two points
    };

    [[gnu::target(KORDANE_SCAN_WIDE)]] static LaneMantissas Mantissas(__m512i bytes, __m512i length,
                                                                      __mmask8 signed_, __m512i byteOf)
    {
        const __m512i ones = _mm512_set1_epi64(1);
        const __m512i lengths = _mm512_and_si512(length, _mm512_set1_epi64(0xFF));
        // The bytes of the mantissa (its last length of 8) that hold a point.
        const std::uint64_t inMantissa =
            _mm512_cmpge_epi8_mask(byteOf, _mm512_sub_epi8(_mm512_set1_epi8(8), length));
        const __m512i point = _mm512_maskz_mov_epi8(
            inMantissa & _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('.')), _mm512_set1_epi8(1));
        const __mmask8 hasPoint = _mm512_test_epi64_mask(point, point);
        // The point out, the bytes before it moved up by one.
        const __m512i below = _mm512_maskz_sub_epi64(hasPoint, _mm512_slli_epi64(point, 8), ones);
        const __m512i joined = _mm512_ternarylogic_epi64(below, _mm512_slli_epi64(bytes, 8), bytes, 0xCA);
        const __m512i withPoint = _mm512_mask_sub_epi64(lengths, signed_, lengths, ones);
        const __m512i digits = _mm512_mask_sub_epi64(withPoint, hasPoint, withPoint, ones);
        LaneMantissas m;
        m.value = LaneDigits(joined, digits);
        m.fraction = _mm512_maskz_srli_epi64(hasPoint, _mm512_lzcnt_epi64(point), 3);
        m.bad = _mm512_cmpgt_epu64_mask(withPoint, _mm512_set1_epi64(8)) |
                _mm512_cmpeq_epu64_mask(digits, _mm512_setzero_si512()) |
                _mm512_test_epi64_mask(point, _mm512_sub_epi64(point, ones));
        return m;
    }

    // NumberForm::kPowersOfTen[index] in each lane (index 0 to 44; lanes
    // beyond give some power): three permutes over the table in registers,
    // quicker than gathering it from memory.
    [[gnu::target(KORDANE_SCAN_WIDE)]] static __m512d PowerOfTen(__m512i index)
    {
        const double* const t = NumberForm::kPowersOfTen;
        const __m512d low = _mm512_permutex2var_pd(_mm512_loadu_pd(t), index, _mm512_loadu_pd(t + 8));
        const __m512d middle =
            _mm512_permutex2var_pd(_mm512_loadu_pd(t + 16), index, _mm512_loadu_pd(t + 24));
        const __m512d high =
            _mm512_permutex2var_pd(_mm512_loadu_pd(t + 32), index, _mm512_maskz_loadu_pd(0x1F, t + 40));
        const __m512d upTo31 =
            _mm512_mask_mov_pd(low, _mm512_cmpge_epu64_mask(index, _mm512_set1_epi64(16)), middle);
        return _mm512_mask_mov_pd(upTo31, _mm512_cmpge_epu64_mask(index, _mm512_set1_epi64(32)), high);
    }

    // Tokens<kKind> eight tokens at a time, for Plain and WellFormed 64
    // bytes. Each token's last 8 bytes go to a lane of their own, picked by
    // one byte permute from the token ends; an exponent is read there, and
    // the mantissa's 8 bytes picked the same way. The point comes out, the
    // digits are multiplied out, and the value is the one NumberForm gives:
    // plain tokens by the same single division as PlainToken, the others
    // through NumberForm::NearestFloat's double multiplication. A lane this
    // way cannot take (a long mantissa or exponent, no digit, a mantissa
    // beyond 2^24 for the division, a product near a float midpoint) sends
    // that token and those after it in the 64 bytes the portable way.
    template <Kind kKind, typename Store>
    [[gnu::target(KORDANE_SCAN_WIDE)]] static std::ptrdiff_t
    TokensWide(const char* p, const Classes& c, std::uint64_t starts, std::uint64_t ends, Store& store)
    {
        static_assert(kKind != Kind::Any);
        const int tokens = std::popcount(ends); // those that end in the 64 bytes
        if (tokens != 0) {
            const __m512i iota = _mm512_set_epi8(
                63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
                40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
                17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
            // Byte k of lane i: i (which token of eight) and k (which byte of 8).
            const __m512i laneOf = _mm512_srli_epi16(_mm512_and_si512(iota, _mm512_set1_epi8(0x38)), 3);
            const __m512i byteOf = _mm512_and_si512(iota, _mm512_set1_epi8(7));
            // The token ends and starts in order, one byte each.
            const __m512i endAt = _mm512_maskz_compress_epi8(ends, iota);
            const __m512i startAt = _mm512_maskz_compress_epi8(starts, iota);
            const std::uint64_t negatives = _pext_u64(c.minus, starts);
            // Plain tokens have no sign but a minus.
            const std::uint64_t signs = kKind == Kind::Plain ? negatives : _pext_u64(c.signs, starts);
            // The text from 8 bytes before the 64 on, for the tokens' last 8 bytes.
            const __m512i front = _mm512_loadu_si512(p - 8);
            const __m512i back = _mm512_maskz_loadu_epi8(0xFF, p + 56);
            for (int first = 0; first < tokens; first += 8) {
                // A few tokens left over after eight wait for the next 64
                // bytes, which start at the first of them: a lane's work is
                // the same for a full register as for one token.
                if (first != 0 && tokens - first < 8)
                    return 63 - std::countl_zero(_pdep_u64(std::uint64_t(1) << first, starts));
                const __m512i which = _mm512_add_epi8(laneOf, _mm512_set1_epi8(char(first)));
                const __m512i end = _mm512_permutexvar_epi8(which, endAt); // each byte its lane's end
                const __m512i length = _mm512_sub_epi8(end, _mm512_permutexvar_epi8(which, startAt));
                // The lane's 8 bytes: text from end - 8, at end - 8 + k + 8 of front and back.
                const __m512i bytes = _mm512_permutex2var_epi8(front, _mm512_add_epi8(end, byteOf), back);
                const __mmask8 negative = __mmask8(negatives >> first);
                const __mmask8 lanes = __mmask8(tokens - first >= 8 ? 0xFF : (1u << (tokens - first)) - 1);
                __mmask8 bad;
                __m256 values;
                if constexpr (kKind == Kind::Plain) {
                    const LaneMantissas m = Mantissas(bytes, length, negative, byteOf);
                    bad = m.bad | _mm512_cmpgt_epu64_mask(m.value, _mm512_set1_epi64(std::int64_t(1) << 24));
                    const __m256 powers = _mm256_setr_ps(1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f);
                    values =
                        _mm256_div_ps(_mm512_cvtepi64_ps(m.value),
                                      _mm256_permutevar8x32_ps(powers, _mm512_cvtepi64_epi32(m.fraction)));
                } else {
                    // The exponent: its letter in the last 5 bytes, then a
                    // sign or not, and 1 to 3 digits to the token's end.
                    const __m512i ones = _mm512_set1_epi64(1);
                    const std::uint64_t inToken =
                        _mm512_cmpge_epi8_mask(byteOf, _mm512_sub_epi8(_mm512_set1_epi8(8), length));
                    const __m512i letter = _mm512_maskz_mov_epi8(
                        inToken & _mm512_cmpeq_epi8_mask(_mm512_or_si512(bytes, _mm512_set1_epi8(0x20)),
                                                         _mm512_set1_epi8('e')),
                        _mm512_set1_epi8(1));
                    const __mmask8 hasExponent = _mm512_test_epi64_mask(letter, letter);
                    const __m512i after = _mm512_maskz_srli_epi64(hasExponent, _mm512_lzcnt_epi64(letter), 3);
                    const __m512i signAt = _mm512_slli_epi64(letter, 8);
                    const __mmask8 exponentSigned = _mm512_mask_test_epi64_mask(
                        hasExponent, signAt,
                        _mm512_maskz_mov_epi8(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+')) |
                                                  _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')),
                                              _mm512_set1_epi8(1)));
                    const __mmask8 exponentNegative = _mm512_mask_test_epi64_mask(
                        exponentSigned, signAt,
                        _mm512_maskz_mov_epi8(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')),
                                              _mm512_set1_epi8(1)));
                    const __m512i exponentDigits = _mm512_mask_sub_epi64(after, exponentSigned, after, ones);
                    const __m512i exponent = LaneDigits(bytes, exponentDigits);
                    // The mantissa's 8 bytes end at the letter.
                    const __m512i cut =
                        _mm512_mask_add_epi64(_mm512_setzero_si512(), hasExponent, after, ones);
                    const __m512i cutBytes =
                        _mm512_permutexvar_epi8(_mm512_and_si512(iota, _mm512_set1_epi8(0x38)), cut);
                    const __m512i mantissaBytes = _mm512_permutex2var_epi8(
                        front, _mm512_sub_epi8(_mm512_add_epi8(end, byteOf), cutBytes), back);
                    const LaneMantissas m = Mantissas(mantissaBytes, _mm512_sub_epi8(length, cutBytes),
                                                      __mmask8(signs >> first), byteOf);
                    const __m512i scale = _mm512_sub_epi64(
                        _mm512_mask_sub_epi64(exponent, exponentNegative, _mm512_setzero_si512(), exponent),
                        m.fraction);
                    const __m512i index = _mm512_add_epi64(scale, _mm512_set1_epi64(22));
                    bad = m.bad |
                          (hasExponent & (_mm512_cmpeq_epu64_mask(exponentDigits, _mm512_setzero_si512()) |
                                          _mm512_cmpgt_epu64_mask(exponentDigits, _mm512_set1_epi64(3)))) |
                          _mm512_cmpgt_epu64_mask(index, _mm512_set1_epi64(44));
                    const __m512d power = PowerOfTen(index);
                    const __m512d product = _mm512_mul_pd(_mm512_cvtepi64_pd(m.value), power);
                    // As NumberForm::NearestFloat: sure unless a float midpoint lies close.
                    const __m512i low = _mm512_and_si512(_mm512_castpd_si512(product),
                                                         _mm512_set1_epi64((std::int64_t(1) << 29) - 1));
                    bad |= _mm512_cmple_epu64_mask(_mm512_sub_epi64(low, _mm512_set1_epi64((1 << 28) - 4)),
                                                   _mm512_set1_epi64(8));
                    values = _mm512_cvtpd_ps(product);
                }
                values = _mm256_mask_xor_ps(values, negative, values, _mm256_set1_ps(-0.0f));
                alignas(32) float out[8];
                _mm256_store_ps(out, values);
                bad &= lanes;
                const int good = std::min(std::countr_zero(unsigned(bad) | 0x100u), tokens - first);
                for (int i = 0; i < good; ++i)
                    store(out[i]);
                if (bad != 0) {
                    // The rest the portable way, from the token the lanes left.
                    const int taken = first + good;
                    const std::uint64_t from = starts ^ _pdep_u64((std::uint64_t(1) << taken) - 1, starts);
                    const std::uint64_t to = ends ^ _pdep_u64((std::uint64_t(1) << taken) - 1, ends);
                    return Tokens<kKind>(p, c, from, to, store);
                }
            }
        }
        if (std::popcount(starts) > tokens) {
            // The last token runs past these 64 bytes.
            const int start = 63 - std::countl_zero(starts);
            return start == 0 ? -1 : start;
        }
        return 64;
    }
#endif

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
