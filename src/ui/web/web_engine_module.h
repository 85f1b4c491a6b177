#pragma once

#include "foundation/hook.h"
#include "ui/web/web_surfaces.h"

#include <QString>

#include <memory>
#include <optional>

// The web engine as the program holds it: the module that alone links Qt WebEngine (a library
// beside the program, `modulePath()`) is loaded on the first call that needs the engine, so a
// start loads and initialises none of it. The module makes one `WebSandbox`, to which every call
// is handed from then on. A module that cannot be loaded leaves the engine unavailable, with the
// loader's reason, logged once. `started()` and `startedDark()` never load it. The Mermaid page it
// makes is a stand-in that loads the module on its own first call, so it can be made at start.
// A process that links the engine itself (the test programs of the web kind) names the engine's
// entry with `linkEngine` before the first load. Main thread; one per program (UIContext).
class WebEngineModule final : public WebSurfaces
{
public:
    using Entry = WebSurfaces *(*)(Hook<bool()> prefersDark);

    // The module's file: in `../lib/tallowin/` from the program's folder, as built and installed.
    static QString modulePath();
    static QString modulePath(const QString &programFolder);
    // Where the engine is linked into the process: its entry, taken in place of the module's.
    static void linkEngine(Entry entry);

    // `prefersDark` is handed to the sandbox (asked once, when the engine starts).
    explicit WebEngineModule(Required<bool()> prefersDark, QString path = modulePath());
    ~WebEngineModule() override;

    // Whether the module is loaded (or the linked engine opened) in this holder.
    bool loaded() const { return m_engine != nullptr; }

    bool available() const override;
    std::optional<QString> unavailableReason() const override;
    bool started() const override;
    bool startedDark() const override;
    std::unique_ptr<OffscreenWebPage> makeOffscreenPage(TallowinKit::Sleeper &sleeper) override;
    std::unique_ptr<MermaidPage> makeMermaidPage(TallowinKit::Sleeper &sleeper) override;
    WebHTMLView *makeHTMLView(QWidget *parent) override;

private:
    // The engine, the module loaded on the first call; null when it cannot be loaded.
    WebSurfaces *engine() const;

    Required<bool()> m_prefersDark;
    const QString m_path;
    mutable std::unique_ptr<WebSurfaces> m_engine;
    mutable std::optional<QString> m_failure;
};
