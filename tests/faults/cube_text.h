// The text of a .cube file that the fault tests write beside a clip or its sidecar.
#pragma once

#include <string>

namespace k7z::test {

// A table of one colour, such as "0.2 0.4 0.4", at every entry.
inline std::string cubeText(int edge, const char* color) {
  std::string text = "LUT_3D_SIZE " + std::to_string(edge) + "\n";
  for (int entry = 0; entry < edge * edge * edge; ++entry) text.append(color).append("\n");
  return text;
}

}  // namespace k7z::test
