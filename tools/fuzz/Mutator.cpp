/*
 * Turns a seed text into a mutant by applying one to four random edits in a row, some on raw bytes
 * and some on JSON tokens. mutate() copies the seed and hands the copy to mutateOnce, which draws
 * one kind of edit and uses the small helpers above it to find positions and token bounds. All
 * randomness comes from the caller's Rng, whose whole state is one 64-bit number, so equal
 * starting state and equal texts give an equal mutant. The edits need no valid JSON, because each
 * later one works on what the earlier ones left.
 */
#include "tools/fuzz/Mutator.h"

#include <array>
#include <cctype>

namespace fuzz {

// This is SplitMix64: the state advances by an odd constant, so it passes through all 2^64 values
// before repeating, and the shifts and multiplications scramble the value returned. Overflow is
// intended and well defined for unsigned numbers.
uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t mix(uint64_t a, uint64_t b) {
    // Multiplying just one side keeps the arguments apart. A plain a ^ b would give (1, 2) and (2,
    // 1) the same stream, both being 3. The draw below then scatters neighbouring iterations.
    Rng r(a * 0x9E3779B97F4A7C15ull ^ b);
    return r.next();
}

namespace {

// Values that have broken readers before, or sit on an edge of a type.
constexpr std::array<std::string_view, 40> kTokens = {"1e99999",
                                                      "-1e99999",
                                                      "1e308",
                                                      "-1e308",
                                                      "1e-300",
                                                      "1e39",
                                                      "3.4e38",
                                                      "2147483647",
                                                      "2147483648",
                                                      "-2147483648",
                                                      "-2147483649",
                                                      "4294967296",
                                                      "9223372036854775807",
                                                      "9223372036854775808",
                                                      "18446744073709551615",
                                                      "18446744073709551616",
                                                      "-9223372036854775809",
                                                      "0",
                                                      "-0",
                                                      "-1",
                                                      "0.5",
                                                      "1e400",
                                                      "NaN",
                                                      "Infinity",
                                                      "null",
                                                      "true",
                                                      "false",
                                                      "\"\"",
                                                      "[]",
                                                      "{}",
                                                      "\"x\"",
                                                      "[[[[[[[[",
                                                      "]]]]",
                                                      "\"\\ud800\"",
                                                      "\"\\u0000\"",
                                                      "\"asset:../../etc/passwd\"",
                                                      "\"prefab:prefabs/../../x.json\"",
                                                      ",",
                                                      ":",
                                                      "\"/A/B#Type\""};

// Ranges from 0 to s.size() inclusive. The end is a valid place for insert, erase, substr and
// resize, but not for indexing, so tokenAt clamps it.
size_t pos(std::string_view s, Rng& rng) { return s.empty() ? 0 : static_cast<size_t>(rng.below(s.size() + 1)); }

bool isNumberChar(char c) {
    // The cast matters because isdigit is undefined for negative values, which bytes above 127
    // become where char is signed.
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+';
}

// The extent of a JSON token near `at`: a number, a string (with its quotes), a literal, or one
// structural character.
std::pair<size_t, size_t> tokenAt(const std::string& s, size_t at) {
    if (s.empty()) return {0, 0};
    // `at` may be one past the end, as pos() allows that, and is moved to the last character.
    at = std::min(at, s.size() - 1);
    // Tested before the letters, so 'e' counts as part of a number: landing on the last letter of
    // true selects that letter alone, while the other three select the whole word.
    if (isNumberChar(s[at])) {
        size_t b = at, e = at;
        while (b > 0 && isNumberChar(s[b - 1])) --b;
        while (e < s.size() && isNumberChar(s[e])) ++e;
        return {b, e};
    }
    if (s[at] == '"') {
        // An escape is skipped as two characters, so in "a\"b" the inner quote doesn't end the
        // string and the range is 0 to 6. A backslash at the very end of the text can push e past
        // the size, which the min below corrects.
        size_t e = at + 1;
        while (e < s.size() && s[e] != '"') e += s[e] == '\\' ? 2 : 1;
        return {at, std::min(e + 1, s.size())};
    }
    if (std::isalpha(static_cast<unsigned char>(s[at]))) {
        size_t b = at, e = at;
        while (b > 0 && std::isalpha(static_cast<unsigned char>(s[b - 1]))) --b;
        while (e < s.size() && std::isalpha(static_cast<unsigned char>(s[e]))) ++e;
        return {b, e};
    }
    return {at, at + 1};
}

// A position at the start of a number, if the text has one near a random place.
bool findNumber(const std::string& s, Rng& rng, size_t& at) {
    if (s.empty()) return false;
    const size_t start = static_cast<size_t>(rng.below(s.size()));
    for (size_t k = 0; k < s.size(); ++k) {
        // Wraps round from a random start, so any digit in the text is found after at most one
        // pass. It may sit in the middle of a number, and tokenAt then widens the range both ways,
        // taking in a sign as well.
        const size_t i = (start + k) % s.size();
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            at = i;
            return true;
        }
    }
    return false;
}

void mutateOnce(std::string& s, std::string_view other, Rng& rng) {
    // Twelve equally likely draws. Token replacement owns two of them and so comes up twice as
    // often as any other edit. An edit with nothing to work on leaves the text as it is.
    switch (rng.below(12)) {
        case 0:  // flip a bit
            if (!s.empty()) s[static_cast<size_t>(rng.below(s.size()))] ^= static_cast<char>(1u << rng.below(8));
            break;
        case 1:  // a random byte, often outside ASCII
            if (!s.empty()) s[static_cast<size_t>(rng.below(s.size()))] = static_cast<char>(rng.below(256));
            break;
        case 2:  // truncate
            // pos() is at most the current size, so this can shorten the text, even to nothing,
            // but not lengthen it.
            s.resize(pos(s, rng));
            break;
        case 3: {  // delete a range
            const size_t a = pos(s, rng);
            // erase cuts the count off at the end of the text, so a range reaching past it is
            // fine, and starting at the end deletes nothing.
            s.erase(a, static_cast<size_t>(rng.below(64) + 1));
            break;
        }
        case 4: {  // repeat a range
            const size_t a = pos(s, rng);
            const std::string piece = s.substr(a, static_cast<size_t>(rng.below(256) + 1));
            // Few copies in one case and up to 2000 in the other. The largest repeat is 256 * 2000
            // = 512000 bytes, which tests size limits as well as duplicates.
            const size_t copies = rng.chance(10) ? rng.below(2000) + 1 : rng.below(8) + 1;
            std::string rep;
            for (size_t i = 0; i < copies && rep.size() < (4u << 20); ++i) rep += piece;
            s.insert(pos(s, rng), rep);
            break;
        }
        case 5: {  // delete a token
            const auto [b, e] = tokenAt(s, pos(s, rng));
            s.erase(b, e - b);
            break;
        }
        case 6:
        case 7: {  // replace a token by an edge value or another type
            const auto [b, e] = tokenAt(s, pos(s, rng));
            // On an empty text the range is empty too, so this simply inserts the token.
            s.replace(b, e - b, kTokens[static_cast<size_t>(rng.below(kTokens.size()))]);
            break;
        }
        case 8: {  // a number made huge, negative or overflowing
            size_t at = 0;
            if (!findNumber(s, rng, at)) break;
            const auto [b, e] = tokenAt(s, at);
            static constexpr std::array<std::string_view, 8> kNumbers = {
                "1e99999", "2147483648", "-2147483649", "18446744073709551616", "-1", "1e308", "1e-320", "9e18"};
            s.replace(b, e - b, kNumbers[static_cast<size_t>(rng.below(kNumbers.size()))]);
            break;
        }
        case 9: {  // invalid UTF-8
            static constexpr std::array<std::string_view, 6> kBad = {
                "\xff", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82", "\xf8\x88\x80\x80\x80", "\x80"};
            s.insert(pos(s, rng), kBad[static_cast<size_t>(rng.below(kBad.size()))]);
            break;
        }
        case 10: {  // deep nesting
            // Aims at readers that recurse once per level. At 100000 levels of objects, the
            // opening part alone is 5 * 100000 = 500000 bytes.
            const size_t depth = rng.chance(50) ? rng.below(100) + 1 : rng.below(100000) + 1;
            const bool objects = rng.chance(50);
            std::string open, close;
            for (size_t i = 0; i < depth; ++i) {
                open += objects ? "{\"a\":" : "[";
                close += objects ? "}" : "]";
            }
            const size_t at = pos(s, rng);
            // Leaving the closing part off in some cases makes the text end, or go on, while all
            // those levels are still open.
            s.insert(at, open + (rng.chance(50) ? close : std::string()));
            break;
        }
        default: {  // splice another file in
            // Guards the draw below, which needs a range of at least one. With that, a is a valid
            // index and substr can't throw.
            if (other.empty()) break;
            const size_t a = static_cast<size_t>(rng.below(other.size()));
            s.insert(pos(s, rng), other.substr(a, static_cast<size_t>(rng.below(512) + 1)));
            break;
        }
    }
}

}  // namespace

std::string mutate(std::string_view seed, std::string_view other, Rng& rng) {
    std::string s(seed);
    // The edits build on each other, so a later one may cut or repeat what an earlier one
    // inserted.
    const int count = 1 + static_cast<int>(rng.below(4));
    for (int i = 0; i < count; ++i) mutateOnce(s, other, rng);
    return s;
}

}  // namespace fuzz
