#include "conversion/OggChecksum.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVEL_CLMUL 1
#endif

namespace {

constexpr uint64_t Polynomial = 0x104C11DB7ull; // with its x^32 term

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ static_cast<uint32_t>(Polynomial) : c << 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> Table = MakeTable();

uint32_t ByteAtATime(uint32_t crc, const unsigned char *bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        crc = (crc << 8) ^ Table[(crc >> 24) ^ bytes[i]];
    return crc;
}

#ifdef QUORVEL_CLMUL
// x^n modulo the polynomial.
constexpr uint64_t PowerOfX(unsigned n)
{
    uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t {1} << 32))
            r ^= Polynomial;
    }
    return r;
}

// The bytes are read as one polynomial, the first byte's top bit the highest power. 16 bytes,
// their order reversed, are a 128-bit value whose bit i is the coefficient of x^i; A, the
// polynomial of the bytes so far, is kept congruent modulo the polynomial in 128 bits: with
// A = H x^64 + L, A x^N = H (x^(N+64) mod P) + L (x^N mod P), each product below 96 bits. Four
// such values run side by side, 64 bytes apart, and are folded into one at the end; the last
// 16 bytes of that, fed to the table, give A x^32 mod P, which is the checksum.
#define QUORVEL_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

QUORVEL_CLMUL_TARGET inline __m128i Load(const unsigned char *p)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), reverse);
}

// a x^N + next, where k holds x^N mod P low and x^(N+64) mod P high.
QUORVEL_CLMUL_TARGET inline __m128i Fold(__m128i a, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), next);
}

QUORVEL_CLMUL_TARGET uint32_t Folded(uint32_t crc, const unsigned char *bytes, size_t count)
{
    constexpr auto x512 = static_cast<long long>(PowerOfX(512)), x576 = static_cast<long long>(PowerOfX(576));
    constexpr auto x128 = static_cast<long long>(PowerOfX(128)), x192 = static_cast<long long>(PowerOfX(192));
    const __m128i by512 = _mm_set_epi64x(x576, x512);
    const __m128i by128 = _mm_set_epi64x(x192, x128);
    // The checksum so far counts as added to the first four bytes.
    __m128i a0 = _mm_xor_si128(Load(bytes), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    __m128i a1 = Load(bytes + 16), a2 = Load(bytes + 32), a3 = Load(bytes + 48);
    bytes += 64;
    count -= 64;
    for (; count >= 64; bytes += 64, count -= 64) {
        a0 = Fold(a0, by512, Load(bytes));
        a1 = Fold(a1, by512, Load(bytes + 16));
        a2 = Fold(a2, by512, Load(bytes + 32));
        a3 = Fold(a3, by512, Load(bytes + 48));
    }
    __m128i a = Fold(Fold(Fold(a0, by128, a1), by128, a2), by128, a3);
    for (; count >= 16; bytes += 16, count -= 16)
        a = Fold(a, by128, Load(bytes));
    // Its bytes in their order again: the highest power first.
    alignas(16) unsigned char last[16];
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128(reinterpret_cast<__m128i *>(last), _mm_shuffle_epi8(a, reverse));
    return ByteAtATime(ByteAtATime(0, last, sizeof last), bytes, count);
}

bool HasClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

uint32_t OggChecksumUpdate(uint32_t crc, const unsigned char *bytes, size_t count)
{
#ifdef QUORVEL_CLMUL
    if (count >= 64 && HasClmul())
        return Folded(crc, bytes, count);
#endif
    return ByteAtATime(crc, bytes, count);
}

bool OggPageChecksumRight(const ogg_page &page)
{
    // Bytes 22 to 25 of the header hold the checksum, counted as zeros.
    if (page.header_len < 27 || page.body_len < 0)
        return false;
    static const unsigned char zeros[4] = {};
    uint32_t crc = OggChecksumUpdate(0, page.header, 22);
    crc = OggChecksumUpdate(crc, zeros, 4);
    crc = OggChecksumUpdate(crc, page.header + 26, static_cast<size_t>(page.header_len) - 26);
    crc = OggChecksumUpdate(crc, page.body, static_cast<size_t>(page.body_len));
    const unsigned char *stored = page.header + 22;
    return crc == (uint32_t {stored[0]} | uint32_t {stored[1]} << 8 | uint32_t {stored[2]} << 16
                   | uint32_t {stored[3]} << 24);
}
