// Fixture of the export check: a module linked without the version script,
// which defines the entry names unversioned and leaks one more symbol. The
// check must reject it and name the leaked symbol.

extern "C" {
__attribute__((visibility("default"))) int clap_entry = 0;
__attribute__((visibility("default"))) int probe_leaked_symbol = 0;
}
