// Compiles the shared precompiled headers for programs; nothing runs it.
int main() { return 0; }
