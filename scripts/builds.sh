# shellcheck shell=bash
# The cache settings of the builds that scripts/test.sh runs; scripts/demo.sh builds the program
# in the first one. Every option the scripts depend on is set here, so a build folder configured
# by hand, or by the other script, is brought back to these settings instead of being trusted.
# shellcheck disable=SC2034 # read by the scripts that source this file
normal_dir=build
normal_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=OFF -DMORVANE_TESTS=ON
  -DMORVANE_BENCH=ON -DMORVANE_ONLY=)
# shellcheck disable=SC2034
asan_dir=build-asan
# shellcheck disable=SC2034
asan_options=(-DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_TESTS=ON
  -DMORVANE_BENCH=OFF -DMORVANE_ONLY=)
