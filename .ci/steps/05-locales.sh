# packages: locales
# The locales whose charsets the tests hold kvl's default input encoding to:
# UTF-8, ISO-8859-1, ISO-8859-15 and CP1252. C.UTF-8 comes with the C library.
set -euo pipefail
if [ "$(id -u)" = 0 ]; then SUDO=(); else SUDO=(sudo); fi
for wanted in en_US:UTF-8:en_US.UTF-8 de_DE:ISO-8859-1:de_DE.ISO-8859-1 de_DE:ISO-8859-15:de_DE.ISO-8859-15 \
            en_US:CP1252:en_US.CP1252; do
  IFS=: read -r input charmap name <<<"$wanted"
  LC_ALL="$name" locale charmap >/dev/null 2>&1 && [ "$(LC_ALL="$name" locale charmap 2>/dev/null)" = "$charmap" ] && continue
  "${SUDO[@]}" localedef -i "$input" -f "$charmap" "$name"
done
locale -a
