// The core clock against the time-stamp counter, measured where it is used.
#pragma once

#include <cstdint>

// Links of one AddChain pass.
constexpr int AddChainLinks = 100;

extern "C" void AddChain(uint32_t Passes);
// The bare loop frame under the timer, given the block's base like the
// kernels (it touches nothing).
extern "C" void EmptyLoop(unsigned char* Base);

// Core cycles per TSC tick: a chain of dependent one-cycle additions timed
// at N and 2N links, the difference taken so that the call and the timer
// cancel; the median of several tries.
double CyclesPerTick();
