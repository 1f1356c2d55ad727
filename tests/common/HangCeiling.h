#pragma once
// How long a test waits for something that is bound to happen: far beyond
// what any start, answer, repaint or exchange takes on a machine loaded with
// builds and benchmarks. It only ends a wait that would otherwise never end;
// it never judges speed. A test that must say "does not delay" compares with
// the same program doing the sound thing in the same test instead.
namespace orvtest {

constexpr int HangCeiling = 120000;

} // namespace orvtest
