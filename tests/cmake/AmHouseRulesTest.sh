#!/usr/bin/env bash
# The house-rule checks (scripts/house-rules) pass a clean tree and fail on
# each kind of break: every case writes a tiny tree with copies of the
# scripts, breaks or bends it, and runs one check on it.
#   tests/cmake/AmHouseRulesTest.sh long-functions|controls-root|duplicates WORK
# Exits 77 (skipped) for the duplicates cases when that tool is not on PATH.
set -uo pipefail
group=$1
work=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
failures=0

# A tree with one library (lib/), a tool inside it (lib/tool/, its own
# CMakeLists.txt), a tools/ folder and a tests/ folder.
new_tree() {
    tree=$work/$1
    rm -rf "$tree"
    mkdir -p "$tree/scripts" "$tree/lib/tool" "$tree/other" "$tree/tools" "$tree/tests"
    cp "$here/scripts/house-rules" "$here/scripts/long-functions" "$tree/scripts/"
    printf 'set(AM_LIBRARY_FOLDERS\n  lib\n  other\n)\n' >"$tree/CMakeLists.txt"
    for dir in lib lib/tool other tools tests; do
        echo "# $dir" >"$tree/$dir/CMakeLists.txt"
    done
    # A checkout of its own: inside the project's (ignored) build folder,
    # duplicates would read nothing.
    git -C "$tree" init -q
}

# A function of `lines` lines in total, named `name`, written to `file`.
write_function() {
    local file=$1 name=$2 lines=$3 i
    {
        echo "int $name(int x)"
        echo "{"
        for ((i = 3; i < lines; i++)); do echo "    x = x * $i + $((i * 7));"; done
        echo "}"
    } >>"$file"
}

# Twelve lines of code that only this call writes (seeded by `seed`).
write_block() {
    local file=$1 seed=$2 i
    {
        echo "void block_$seed$RANDOM(double* out, const double* in)"
        echo "{"
        for ((i = 0; i < 12; i++)); do
            echo "    out[$i] = in[$((i + 1))] * $seed.$i + std::sqrt(in[$((i * 3 % 11))] / (${seed}$i.5 + in[$i]));"
        done
        echo "}"
    } >>"$file"
}

# Adds a line to one of the lists at the top of the tree's copy of house-rules.
add_exception() {
    local list=$1 line=$2
    sed -i "/^$list=(/a\\    \"$line\"" "$tree/scripts/house-rules"
}

# expect CASE STATUS PATTERN CHECK: runs the check on the tree, compares.
expect() {
    local name=$1 status=$2 pattern=$3 check=$4 output result
    output=$("$tree/scripts/house-rules" "$check" 2>&1)
    result=$?
    if [ "$result" != "$status" ]; then
        echo "FAILED $name: exit $result, expected $status:"; echo "$output"; failures=$((failures + 1))
    elif ! grep -qE -- "$pattern" <<<"$output"; then
        echo "FAILED $name: no line matching \"$pattern\" in:"; echo "$output"; failures=$((failures + 1))
    else
        echo "passed $name"
    fi
}

case "$group" in
long-functions)
    new_tree at-the-limit
    write_function "$tree/lib/a.cpp" eighty 80
    write_function "$tree/tests/t.cpp" testOnly 120
    expect "at the limit, and a long test" 0 "no function over 80 lines" long-functions

    new_tree one-over
    write_function "$tree/lib/a.cpp" eightyOne 81
    expect "one over" 1 "^ +81  lib/a.cpp:1  eightyOne$" long-functions

    new_tree tool-and-subfolder
    mkdir -p "$tree/other/deep"
    write_function "$tree/tools/t.cpp" toolLong 90
    write_function "$tree/other/deep/d.h" headerLong 85
    expect "a tool and a library's subfolder" 1 "2 function\\(s\\) over 80 lines" long-functions

    new_tree excepted
    write_function "$tree/lib/a.cpp" eightyOne 81
    add_exception long_function_exceptions "lib/a.cpp|eightyOne|a reason"
    add_exception long_function_exceptions "lib/gone.cpp|gone|split since"
    expect "a named exception, and one that matches nothing" 0 "exception \"lib/gone.cpp\\|gone\" matches nothing" long-functions
    ;;
controls-root)
    new_tree controls-clean
    mkdir -p "$tree/AM_View/Controls/Knobs"
    touch "$tree/AM_View/Controls/AM_Menu.cpp" "$tree/AM_View/Controls/AM_Menu.h" \
          "$tree/AM_View/Controls/AM_View_Knob.h" "$tree/AM_View/Controls/Knobs/AM_View_Knob.cpp"
    expect "base files at the root, a control in its family" 0 "only its 1 base file" controls-root

    touch "$tree/AM_View/Controls/AM_View_Slider.cpp"
    expect "a control at the root" 1 "^  AM_View/Controls/AM_View_Slider.cpp$" controls-root

    add_exception controls_root_base_files "AM_View_Slider.cpp"
    expect "a base file added to the list" 0 "only its 2 base file" controls-root
    ;;
duplicates)
    command -v duplicates >/dev/null 2>&1 || { echo "the duplicates tool is not on PATH"; exit 77; }
    new_tree pair-inside
    write_block "$tree/lib/a.cpp" 1
    sed -n '1,14p' "$tree/lib/a.cpp" | sed 's/block_/copy_/' >"$tree/lib/b.cpp"
    expect "a pair inside one library" 1 "lib/a.cpp:[0-9-]+ ~ lib/b.cpp|lib/b.cpp:[0-9-]+ ~ lib/a.cpp" duplicates

    add_exception duplicate_exceptions "lib/b.cpp|lib/a.cpp|a reason"
    expect "the pair named as an exception (either order)" 0 "no pair inside one library" duplicates

    for other in other/b.cpp lib/tool/b.cpp tests/b.cpp tools/b.cpp; do
        new_tree "pair-with-${other//\//-}"
        write_block "$tree/lib/a.cpp" 2
        sed -n '1,14p' "$tree/lib/a.cpp" | sed 's/block_/copy_/' >"$tree/$other"
        expect "a pair across lib/ and $other" 0 "no pair inside one library" duplicates
    done

    new_tree pair-skipped
    write_block "$tree/lib/a.cpp" 3
    old_path=$PATH
    PATH=/usr/bin:/bin
    expect "without the tool" 77 "SKIPPED" duplicates
    PATH=$old_path
    ;;
*) echo "usage: $0 long-functions|controls-root|duplicates WORK" >&2; exit 2 ;;
esac
[ $failures -eq 0 ]
