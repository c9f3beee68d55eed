// A process that does nothing: the benchmark starts it once per file to measure the floor that
// one process per candidate sets, whatever that process does.
int main() { return 0; }
