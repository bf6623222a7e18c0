// A way to make the module's own allocations fail on purpose, for the tests
// that check every failure path: built only with -DOCELOT_FAULT_INJECTION
// (cmake -DOCELOT_FAULT_INJECTION=ON), and then set from outside through the
// C functions in fault_hook.cpp. In every other build the check is a constant
// false and costs nothing.
#pragma once

namespace ocelot::fault {

#if defined(OCELOT_FAULT_INJECTION)
// True when this allocation is the one chosen to fail; counts it either way.
bool allocation_fails() noexcept;
#else
constexpr bool allocation_fails() noexcept { return false; }
#endif

}  // namespace ocelot::fault
