// Benchmark driver: times libzorx against the platform's regcomp/regexec over the lines of a file.
//   regex_bench gen BYTES KIND FILE          write a test input (KIND: text or ab)
//   regex_bench zorx|libc MODE SYNTAX PATTERN FILE
// MODE: decide (no offsets), extent (whole match), groups (all groups); SYNTAX: bre or ere.
#include <regex.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "regex/zorx.h"

namespace {

// Each syntax feature is a separate flag for libzorx, so the extended syntax is their union and
// the basic one is 0.
constexpr std::uint64_t ZORX_ERE = ZORX_ALTBAR | ZORX_PLUS | ZORX_QUEST | ZORX_BRACES | ZORX_PARENS | ZORX_ANCHORS;

int generate(long long bytes, const std::string &kind, const char *path)
{
    static const char *const words[] = {"alpha", "beta", "gamma", "delta", "lorem", "ipsum", "dolor", "sit",
                                        "amet", "key", "value", "needle", "x1", "data", "abab", "zeta"};
    // The fixed seed makes repeated runs of the program with the same size and kind write the same
    // input, so timings can be compared.
    std::mt19937 gen(42);
    std::string out;
    out.reserve(1 << 20);
    std::FILE *f = std::fopen(path, "w");
    if (f == nullptr)
        return 1;
    long long written = 0;
    // Only whole lines are written, so the file may pass the requested size by part of its last
    // line; a size of 0 gives an empty file.
    while (written < bytes) {
        std::string line;
        if (kind == "ab") {
            // A line has 40 to 119 letters, each a or b.
            for (int n = 40 + gen() % 80; n > 0; n--)
                line += "ab"[gen() % 2];
        } else {
            for (int n = 4 + gen() % 10; n > 0; n--) {
                // r picks the form of one field: a plain word in 70 of 100 cases, a decimal number
                // in 15, word=number in 12 and one of the last five words in 3.
                unsigned r = gen() % 100;
                if (r < 70)
                    line += words[gen() % 13];  // "needle" and later words are rare
                else if (r < 85)
                    line += std::to_string(gen() % 100000) + "." + std::to_string(gen() % 100);
                else if (r < 97)
                    line += words[gen() % 16] + std::string("=") + std::to_string(gen() % 1000);
                else
                    line += words[11 + gen() % 5];
                line += ' ';
            }
        }
        line += '\n';
        out += line;
        written += static_cast<long long>(line.size());
        // Output is gathered to about 1 MiB per write; what is left after the loop goes out in the
        // final fwrite.
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}

// Holds the whole file in memory, without the newlines, so that reading it stays outside the timed
// part.
std::vector<std::string> read_lines(const char *path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "gen") == 0)
        return generate(std::atoll(argv[2]), argv[3], argv[4]);
    if (argc != 6) {
        std::fprintf(stderr, "usage: regex_bench gen BYTES KIND FILE | zorx|libc MODE bre|ere PATTERN FILE\n");
        return 2;
    }
    std::string engine = argv[1], mode = argv[2], syntax = argv[3];
    const char *pattern = argv[4];
    std::vector<std::string> lines = read_lines(argv[5]);
    bool ere = syntax == "ere";
    long matched = 0;
    long long checksum = 0;
    // The clock starts before the pattern is compiled, so the reported time covers compilation as
    // well as matching.
    auto begin = std::chrono::steady_clock::now();
    if (engine == "zorx") {
        std::uint64_t cflags = ere ? ZORX_ERE : 0;
        if (mode == "decide")
            cflags |= ZORX_NOSUB;
        zorx_regex re;
        if (libzorx_regcomp(&re, pattern, static_cast<int>(cflags)) != 0) {
            std::fprintf(stderr, "regex_bench: bad pattern\n");
            return 2;
        }
        zorx_match m[10];
        // n is the number of offset pairs asked for: none, the whole match, or the whole match and
        // up to nine groups.
        std::uint64_t n = mode == "decide" ? 0 : mode == "extent" ? 1 : 10;
        for (const std::string &l : lines)
            if (libzorx_regexec(&re, l.c_str(), n, m, 0) == 0) {
                matched++;
                // Summing offsets gives a figure to compare between engines: b(c) on "abc" adds 3
                // in extent mode and 3 + 2 = 5 in groups mode. In decide mode m is not filled, so
                // the sum stays 0.
                if (n)
                    checksum += m[0].end + (n > 1 ? m[1].start : 0);
            }
    } else {
        int cflags = ere ? REG_EXTENDED : 0;
        if (mode == "decide")
            cflags |= REG_NOSUB;
        regex_t re;
        if (regcomp(&re, pattern, cflags) != 0) {
            std::fprintf(stderr, "regex_bench: bad pattern\n");
            return 2;
        }
        regmatch_t m[10];
        std::size_t n = mode == "decide" ? 0 : mode == "extent" ? 1 : 10;
        for (const std::string &l : lines)
            if (regexec(&re, l.c_str(), n, m, 0) == 0) {
                matched++;
                // Same sum as for libzorx. A group that took no part in the match has rm_so -1 and
                // so lowers the sum by 1.
                if (n)
                    checksum += m[0].rm_eo + (n > 1 ? m[1].rm_so : 0);
            }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Prints seconds, matching lines and checksum; for the same mode, pattern and file, the last
    // two show whether the engines agree.
    std::printf("%.3f %ld %lld\n", seconds, matched, checksum);
    return 0;
}
