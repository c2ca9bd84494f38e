# packages: clang libclang-rt-dev
# libFuzzer on the listing, the command line, the number rule, the keys and
# the TrueType subsetter,
# about a minute each from the seed corpora in fuzz/corpus. A crash, a sanitizer
# report or a listing that does not end within the timeout fails the step.
# Debian's clang and libclang-rt-dev name its default version and the
# runtime of that version; a clang of another version gets its own here.
set -euo pipefail
fuzzer_runtime() { local builtins; builtins="$(clang -print-libgcc-file-name --rtlib=compiler-rt)"; echo "${builtins/builtins/fuzzer}"; }
if [ ! -f "$(fuzzer_runtime)" ]; then
  package="libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  echo "no libFuzzer for $(clang --version | head -n 1): installing $package"
  if [ "$(id -u)" = 0 ]; then SUDO=(); else SUDO=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "$package"
  test -f "$(fuzzer_runtime)" || { echo "still no $(fuzzer_runtime)"; exit 1; }
fi
export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKVL_FUZZ=ON -DKVL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)"
seconds="${KVL_FUZZ_SECONDS:-60}"
for target in listing command_line number keys font; do
  work="$(mktemp -d)"
  echo "--- ${target}_fuzz for ${seconds}s"
  (cd "$work" && "$OLDPWD/build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=30 \
      -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 "$work" "$OLDPWD/fuzz/corpus/$target")
  rm -rf "$work"
done
