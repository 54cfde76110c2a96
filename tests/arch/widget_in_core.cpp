// Must not compile: a logic library that can include <QWidget> breaks the core/ui split.
#include <QWidget>
int main() { return 0; }
