#pragma once
// One replaced global operator new for the whole bench binary (two replacements would not link):
// it counts heap allocations while counting is switched on, so a bench can prove a step makes none.

namespace bench {

void setCountingAllocations(bool on);
long countedAllocations();

}  // namespace bench
