// Built and run at configure time: does this machine run programs of the
// build's width?
int main() { return 0; }
