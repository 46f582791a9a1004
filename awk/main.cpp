// awk: start, options, and the hand-over from the parser to the interpreter.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "awk.h"
#include "compat/ident.h"
#include "compat/locale.h"

// Brings the interpreter up in stages: locale, signal handler and symbol table, then the options,
// the program text, the record buffer, the variables and arguments, and at last yyparse. The
// program comes from the -f files gathered in pfile or, without any, from the first operand
// through lexprog. If parsing leaves errorflag at 0, interpret runs winner; otherwise checkbraces
// is called. errorflag is then the exit status.
SUITE_IDENT(awk_ident, "@(#)awk\tversion 20210106");

extern char **environ;

namespace {

constexpr int RECORD_SIZE = 8192;  // initial size of the record buffer

// Indexed by si_code, where FPE_INTDIV is 1 and FPE_FLTDIV is 3, so the order must not change.
const char *const fpe_texts[] = {
    "Unknown error",
    "Integer divide by zero",
    "Integer overflow",
    "Floating point divide by zero",
    "Floating point overflow",
    "Floating point underflow",
    "Floating point inexact result",
    "Invalid Floating point operation",
    "Subscript out of range",
};

void fpehandler(int, siginfo_t *information, void *)
{
    // A negative code, as for a signal sent by tgkill, turns into a large unsigned number and gets
    // the "Unknown error" text.
    unsigned code = static_cast<unsigned>(information->si_code);
    fatal("floating point exception: %s",
          code < sizeof fpe_texts / sizeof fpe_texts[0] ? fpe_texts[code] : fpe_texts[0]);
}

// The value of an option: the rest of its argument, else the next argument.
char *optionvalue(int &argc, char **&argv, const char *missing)
{
    // "-Fx" gives "x" from the same argument. "-F x" moves argc and argv on by one, and the step
    // at the end of the option loop then passes the value. argc counts argv[0], so 1 means that
    // nothing follows.
    if (argv[1][2] != '\0')
        return &argv[1][2];
    argc--;
    argv++;
    if (argc <= 1)
        fatal("%s", missing);
    return argv[1];
}

}  // namespace

int main(int argc, char *argv[])
{
    compat::set_locale(LC_CTYPE);
    // Keeps '.' as the decimal point for strtod, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    cmdname = argv[0];
    if (argc == 1) {
        std::fprintf(stderr, "usage: %s [-F fs] [-v var=value] [-f progfile | 'prog'] [file ...]\n",
                     cmdname);
        std::exit(1);
    }

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // SA_SIGINFO selects the three-argument handler, which needs si_code.
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = fpehandler;
    sigaction(SIGFPE, &action, nullptr);
    // This must equal the seed passed to srandom below.
    prev_seed = 1.0;
    srandom(1);
    globaltab = makesymtab(1);

    while (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
        char *option = argv[1];
        // Tested before the switch, where "-version" would be taken as -v with the value "ersion".
        if (std::strcmp(option, "-version") == 0 || std::strcmp(option, "--version") == 0) {
            std::printf("awk %s\n", version);
            return 0;
        }
        if (std::strcmp(option, "--") == 0) {
            argc--;
            argv++;
            break;
        }
        switch (option[1]) {
        case 's':
            if (std::strcmp(option, "-safe") == 0)
                safe = true;
            break;
        case 'f': {
            char *name = optionvalue(argc, argv, "no program filename");
            try {
                if (pfile.size() == pfile.capacity())
                    pfile.reserve(pfile.size() + 20);
                pfile.push_back(name);
            } catch (const std::bad_alloc &) {
                fatal("error allocating space for -f options");
            }
            break;
        }
        case 'F': {
            char *value = optionvalue(argc, argv, "no field separator");
            if (value[0] == '\0')
                warning("field separator FS is empty");
            else
                fs = std::strcmp(value, "t") == 0 ? "\t" : value;
            break;
        }
        case 'v': {
            char *assignment = optionvalue(argc, argv, "no variable name");
            if (!isassignarg(assignment))
                fatal("invalid -v option argument: %s", assignment);
            doassignarg(assignment);
            break;
        }
        case 'd':
            // A bare -d makes atoi return 0 and so gives level 1, while -d2 gives 2.
            dbg = std::atoi(&option[2]);
            if (dbg == 0)
                dbg = 1;
            std::printf("awk %s\n", version);
            break;
        default:
            warning("unknown option %s ignored", option);
            break;
        }
        argc--;
        argv++;
    }

    if (pfile.empty()) {
        if (argc <= 1) {
            if (dbg)
                std::exit(0);
            fatal("no program given");
        }
        lexprog = argv[1];
        if (dbg)
            std::printf("program = |%s|\n", lexprog);
        argc--;
        argv++;
    }

    initrecord(RECORD_SIZE);
    initvars();

    compile_time = PHASE_PARSING;
    // argv has moved past the options and the program, so its first slot holds the last argument
    // used: after "awk -f p x" that is "p", and argc is 2.
    argv[0] = const_cast<char *>(cmdname);
    initargv(argc, argv);
    if (dbg)
        std::printf("argc=%d, argv[0]=%s\n", argc, argv[0]);
    if (!safe)
        initenviron(environ);

    yyparse();

    // After parsing and before BEGIN, so that -F overrides -v FS=...
    if (fs != nullptr)
        *FS = qstring(fs, '\0');
    if (dbg)
        std::printf("errorflag=%d\n", errorflag);
    if (errorflag == 0) {
        compile_time = PHASE_RUNNING;
        interpret(winner);
    } else {
        checkbraces();
    }
    return errorflag;
}
