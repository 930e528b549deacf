#include "ui/Icons.h"

// The resources live in a static library: register them explicitly, at global scope.
static void RegisterHalovaneResources()
{
    Q_INIT_RESOURCE(halovane);
}

void InitUiResources()
{
    static const bool registered = (RegisterHalovaneResources(), true);
    (void)registered;
}

QIcon LoadIcon(const char* Path)
{
    InitUiResources();
    return QIcon(QString::fromLatin1(Path));
}
