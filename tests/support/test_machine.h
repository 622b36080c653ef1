// The emulated machine a platform test runs against: a fresh one for every
// test, made when the test starts and destroyed when it ends.
#ifndef BUREAU_TESTS_SUPPORT_TEST_MACHINE_H_
#define BUREAU_TESTS_SUPPORT_TEST_MACHINE_H_

#include "platform/machine.h"

namespace bureau::testing {

platform::Machine& TestMachine();

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_SUPPORT_TEST_MACHINE_H_
