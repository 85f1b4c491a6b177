#include "program/loaded_libraries.h"

#include <QByteArrayList>

#include <dlfcn.h>
#include <link.h>

void keepLoadedLibrariesUntilExit()
{
    QByteArrayList names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            // The program itself and the kernel's virtual library have no file name.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<QByteArrayList *>(data)->append(info->dlpi_name);
            return 0;
        },
        &names);
    for (const QByteArray &name : names) {
        // Loads nothing; marks what is loaded never to be unloaded. The handle is kept on
        // purpose: each dlopen here counts one more opening.
        dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
