#include "support/host_environment.h"

namespace k7z::test {
namespace {

const bool kHost = (useHostEnvironment(0), true);

}  // namespace
}  // namespace k7z::test
