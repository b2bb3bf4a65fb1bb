// Films the sample scene into a folder and prints the clip's path.

#include <cstdio>

#include "support/scenes.h"

int main(int argc, char** argv) {
  using namespace k7z::test;
  if (argc != 2) {
    std::fputs("usage: make_sample_clip FOLDER\n", stderr);
    return 1;
  }
  ClipDescription clip = clipOfScene(sampleScene, 1280, 720);
  clip.frameCount = 24;
  clip.tags.text(112, "Prime 35 mm");
  std::puts(writeClip(clip, argv[1]).c_str());
}
