# Prints the files an install puts under its prefix, one a line, sorted:
# the fixed list beside this script and every language file of the source.
# Usage: . expected-files.sh; expected_files <source folder>
expected_files()
{
    {
        cat "$1/tests/packaging/installed-files.txt"
        for language in "$1"/languages/*.lng; do
            echo "share/orv/languages/${language##*/}"
        done
    } | LC_ALL=C sort
}
