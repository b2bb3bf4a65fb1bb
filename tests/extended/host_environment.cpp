/*
 * Selects the desktop app environment during static initialisation, ahead of the tests.
 */
#include "support/host_environment.h"

namespace k7z::test {
namespace {

const bool kHost = (useHostEnvironment(HOST_DESKTOP_APP), true);

}  // namespace
}  // namespace k7z::test
