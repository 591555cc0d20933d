// Test entry: starts the run time before GoogleTest runs the cases.
#include <gtest/gtest.h>

#include "file.h"

int main(int argc, char **argv) {
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
