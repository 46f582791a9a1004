// Random patterns of a given shape, from a fixed seed, for the tests that compare two ways of matching.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace zorx_test {

struct pattern_shape {
    std::vector<const char *> atoms;  // "^" and "$" never take a repetition
    std::vector<const char *> ops;    // repetitions
    int group_depth;                  // groups nest no deeper than this
    unsigned group_odds;              // one atom in this many (above the depth limit) is a group
    unsigned op_odds;                 // one piece in this many is repeated
    unsigned alt_odds;                // one in this many adds another branch, again and again
};

struct pattern_generator {
    std::mt19937 gen;
    const pattern_shape &shape;
    pattern_generator(unsigned seed, const pattern_shape &s) : gen(seed), shape(s) {}

    unsigned pick(unsigned n) { return static_cast<unsigned>(gen() % n); }

    std::string atom(int depth)
    {
        if (depth < shape.group_depth && pick(shape.group_odds) == 0)
            return "(" + alternation(depth + 1) + ")";
        return shape.atoms[pick(static_cast<unsigned>(shape.atoms.size()))];
    }

    std::string piece(int depth)
    {
        std::string a = atom(depth);
        if (a != "^" && a != "$" && pick(shape.op_odds) == 0)
            a += shape.ops[pick(static_cast<unsigned>(shape.ops.size()))];
        return a;
    }

    std::string concatenation(int depth)
    {
        std::string s;
        for (unsigned n = 1 + pick(4); n > 0; n--)
            s += piece(depth);
        return s;
    }

    std::string alternation(int depth)
    {
        std::string s = concatenation(depth);
        while (pick(shape.alt_odds) == 0)
            s += "|" + concatenation(depth);
        return s;
    }
};

}  // namespace zorx_test
