/*
 * Searches the Secret Service through libsecret directly, with a schema rebuilt from the keyring's
 * schema name, so a test can check an item's label without relying on Keyring's own lookup.
 */
#include "keyring_test_support.h"

#include <libsecret/secret.h>

QString keyringItemLabel(const Keyring &keyring, const QString &service, const QString &account)
{
    const QByteArray schemaName = keyring.schemaName().toUtf8();
    SecretSchema *schema = secret_schema_new(schemaName.constData(), SECRET_SCHEMA_NONE, "service",
                                             SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                                             SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GList *items = secret_password_search_sync(schema, SECRET_SEARCH_ALL, nullptr, nullptr,
                                               "service", serviceBytes.constData(), "account",
                                               accountBytes.constData(), nullptr);
    QString label;
    // Several matches give an empty string, just as no match does, so a duplicated item also fails
    // a comparison with the expected label.
    if (items && !items->next) {
        gchar *raw = secret_item_get_label(SECRET_ITEM(items->data));
        label = QString::fromUtf8(raw);
        g_free(raw);
    }
    g_list_free_full(items, g_object_unref);
    secret_schema_unref(schema);
    return label;
}
