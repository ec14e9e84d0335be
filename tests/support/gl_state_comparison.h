#pragma once
// Comparisons of GL state cache records with each other and with what GL itself reports, for the
// tests of the cache, the default state and the savers.

#include "gfx/state/gl_state_cache.h"

#include <string>
#include <vector>

namespace KyTest {

// Every cached item whose value in `cache` differs from what GL reports, one line per item
// ("Blend: cache (1) GL (0)"). Items are queried the way an independent observer would (per unit
// by selecting the unit; GL's selections are put back afterwards). The scissor box is compared
// with the cache's current scissor only when `withScissor` is set, because reading the cache
// empties its stack without scissoring.
std::vector<std::string> differencesFromGl(const GlStateCache& cache, bool withScissor = false);

// Every cached item whose value differs between two records.
std::vector<std::string> differencesBetween(const GlStateCache& a, const GlStateCache& b);

// A cache read from GL the way the context initialisation does it.
GlStateCache freshlyReadCache();

} // namespace KyTest
