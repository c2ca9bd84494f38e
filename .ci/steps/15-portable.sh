# The whole test suite again as the plainest machine builds it: the plain
# code alone, as a processor without the x86 vector units runs it
# (-DKVL_PORTABLE=ON compiles no SIMD), and what a machine whose pkg-config
# finds no libdeflate, fontconfig or FreeType builds: zlib for the PDF's
# streams, no fallback fonts.
set -euo pipefail
PKG_CONFIG_LIBDIR=/nonexistent cmake -S . -B build-portable -DKVL_PORTABLE=ON | tee build-portable.log
grep -q 'kvl: PDF streams compressed with zlib' build-portable.log
grep -q 'kvl: no fallback fonts' build-portable.log
rm build-portable.log
cmake --build build-portable -j"$(nproc)"
# The option reached the code: the check that only the plain scan is there.
ctest --test-dir build-portable -N -R '^ByteMarks\.APortableBuildHasThePlainScanOnly$' | grep -q 'Total Tests: 1'
# The PDF tests (qpdf --check among them) on the zlib build.
ctest --test-dir build-portable --output-on-failure -j"$(nproc)"
