/*
 * Gives the fuzz targets one macro that prints a failed condition with its place and then aborts.
 */
#pragma once
// The targets' own assertions: a broken property is a crash libFuzzer keeps.
#include <cstdio>
#include <cstdlib>

// Independent of NDEBUG, so calls inside cond run in every build. The do-while makes it a single
// statement, usable before an else.
#define FUZZ_CHECK(cond)                                                        \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, \
                   #cond);                                                      \
      std::abort();                                                             \
    }                                                                           \
  } while (0)
