// The main of every test program: runs headless on Qt's offscreen platform, with one application object
// for the whole run (drawing, fonts and windows need it).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  // The offscreen platform, possibly with options a test program is given (its screens).
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || std::strncmp(platform, "offscreen", 9) != 0) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
