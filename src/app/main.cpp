// The program does nothing yet but start and quit.
int main() { return 0; }
