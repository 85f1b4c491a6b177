// Writes one value into a settings file the way the application does, then exits: the other
// process of the Boolean reading's test. Arguments: the file, the key, the type ("bool", "int"
// or "text") and the value.
#include "foundation/user_defaults.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 5)
        return 2;
    UserDefaults defaults(arguments.at(1));
    const QString &type = arguments.at(3);
    const QString &value = arguments.at(4);
    if (type == QLatin1String("bool"))
        defaults.setValue(arguments.at(2), value == QLatin1String("true"));
    else if (type == QLatin1String("int"))
        defaults.setValue(arguments.at(2), value.toInt());
    else
        defaults.setValue(arguments.at(2), value);
    defaults.sync();
    return 0;
}
