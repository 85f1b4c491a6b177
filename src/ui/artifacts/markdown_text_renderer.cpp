#include "ui/artifacts/markdown_text_renderer.h"

#include "discussion/markdown/markdown_document.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace MarkdownTextRenderer {

namespace {

using Components = QList<BlockComponent>;

Components inside(BlockComponent component, const Components &outer)
{
    Components components {component};
    components.append(outer);
    return components;
}

QString withoutFinalNewline(QString text)
{
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Walks the parsed tree into runs, giving every block its own identity.
class RunBuilder
{
public:
    QList<Run> runs;

    void blocks(const QList<MarkdownBlock> &blocks, const Components &outer)
    {
        for (const MarkdownBlock &each : blocks)
            block(each, outer);
    }

private:
    BlockComponent make(BlockComponent::Kind kind)
    {
        return {kind, m_nextId++, 0, std::nullopt, 0};
    }

    void block(const MarkdownBlock &block, const Components &outer)
    {
        using Kind = MarkdownBlock::Kind;
        switch (block.kind) {
        case Kind::Paragraph:
            inlines(block.inlines, inside(make(BlockComponent::Kind::Other), outer), Run {});
            break;
        case Kind::Heading: {
            BlockComponent heading = make(BlockComponent::Kind::Heading);
            heading.headingLevel = block.headingLevel;
            inlines(block.inlines, inside(heading, outer), Run {});
            break;
        }
        case Kind::BlockQuote:
            blocks(block.children, inside(make(BlockComponent::Kind::BlockQuote), outer));
            break;
        case Kind::BulletList:
        case Kind::OrderedList: {
            const bool ordered = block.kind == Kind::OrderedList;
            const BlockComponent list = make(ordered ? BlockComponent::Kind::OrderedList
                                                     : BlockComponent::Kind::UnorderedList);
            for (qsizetype i = 0; i < block.items.size(); ++i) {
                BlockComponent item = make(BlockComponent::Kind::ListItem);
                item.ordinal = int(ordered ? block.start + i : i + 1);
                blocks(block.items[i].blocks, inside(item, inside(list, outer)));
            }
            break;
        }
        case Kind::CodeBlock: {
            BlockComponent code = make(BlockComponent::Kind::CodeBlock);
            const QString language = block.info.trimmed().section(QLatin1Char(' '), 0, 0);
            if (!language.isEmpty())
                code.language = language;
            append(withoutFinalNewline(block.literal), inside(code, outer), Run {});
            break;
        }
        case Kind::HtmlBlock:
            append(withoutFinalNewline(block.literal),
                   inside(make(BlockComponent::Kind::Other), outer), Run {});
            break;
        case Kind::ThematicBreak:
            break;
        case Kind::Table:
            for (const auto &row : block.rows)
                for (const auto &cell : row)
                    inlines(cell, inside(make(BlockComponent::Kind::Other), outer), Run {});
            break;
        }
    }

    void inlines(const QList<MarkdownInline> &inlines, const Components &block, Run flags)
    {
        using Kind = MarkdownInline::Kind;
        for (const MarkdownInline &each : inlines) {
            Run nested = flags;
            switch (each.kind) {
            case Kind::Text:
            case Kind::RawHtml:
                append(each.text, block, flags);
                break;
            case Kind::Code:
                nested.code = true;
                append(each.text, block, nested);
                break;
            case Kind::SoftBreak:
                append(QStringLiteral(" "), block, flags);
                break;
            case Kind::LineBreak:
                append(QString(QChar::LineSeparator), block, flags);
                break;
            case Kind::Emphasis:
                nested.emphasized = true;
                this->inlines(each.children, block, nested);
                break;
            case Kind::Strong:
                nested.strong = true;
                this->inlines(each.children, block, nested);
                break;
            case Kind::Link:
                nested.link = true;
                this->inlines(each.children, block, nested);
                break;
            case Kind::Strikethrough:
            case Kind::Image:
                this->inlines(each.children, block, nested);
                break;
            }
        }
    }

    void append(const QString &text, const Components &block, Run flags)
    {
        if (text.isEmpty())
            return;
        flags.text = text;
        flags.block = block;
        runs.append(flags);
    }

    int m_nextId = 1;
};

struct PendingDiagram
{
    QString language;
    QString source;
    Run first;
};

QTextCharFormat charFormat(const RunAttributes &attributes)
{
    QTextCharFormat format;
    format.setFont(attributes.font);
    format.setForeground(attributes.color);
    format.setFontUnderline(attributes.underline);
    return format;
}

} // namespace

QList<Run> runs(const QString &source)
{
    RunBuilder builder;
    builder.blocks(parseMarkdown(source), {});
    return builder.runs;
}

QList<int> blockIdentity(const Run &run)
{
    QList<int> identity;
    identity.reserve(run.block.size());
    for (const BlockComponent &component : run.block)
        identity.append(component.id);
    return identity;
}

BlockStyle blockStyle(const Run &run)
{
    for (const BlockComponent &component : run.block) {
        switch (component.kind) {
        case BlockComponent::Kind::Heading:
            return {BlockStyle::Kind::Heading, component.headingLevel, std::nullopt};
        case BlockComponent::Kind::CodeBlock:
            return {BlockStyle::Kind::Code, 0, component.language};
        case BlockComponent::Kind::BlockQuote:
            return {BlockStyle::Kind::Quote, 0, std::nullopt};
        default:
            break;
        }
    }
    return {};
}

std::optional<QString> listPrefix(const Run &run)
{
    std::optional<int> ordinal;
    bool numbered = false;
    for (const BlockComponent &component : run.block) {
        switch (component.kind) {
        case BlockComponent::Kind::BlockQuote:
            return QStringLiteral("\u275D ");
        case BlockComponent::Kind::ListItem:
            ordinal = component.ordinal;
            break;
        case BlockComponent::Kind::OrderedList:
            numbered = true;
            break;
        default:
            break;
        }
    }
    if (!ordinal)
        return std::nullopt;
    if (numbered)
        return QString::number(*ordinal) + QStringLiteral(". ");
    return QStringLiteral("\u2022  ");
}

RunAttributes runAttributes(const Run &run, const MarkdownStyles &styles)
{
    RunAttributes attributes {styles.body, styles.text, false};
    const BlockStyle style = blockStyle(run);
    switch (style.kind) {
    case BlockStyle::Kind::Heading: {
        const int level = style.headingLevel;
        const int size = level <= 1 ? 22 : level == 2 ? 18 : level == 3 ? 16 : 14;
        attributes.font = styles.body;
        attributes.font.setPixelSize(size);
        attributes.font.setWeight(QFont::DemiBold);
        break;
    }
    case BlockStyle::Kind::Code:
        attributes.font = styles.monospaced;
        attributes.color = styles.secondary;
        break;
    case BlockStyle::Kind::Quote:
        attributes.font.setItalic(true);
        attributes.color = styles.secondary;
        break;
    case BlockStyle::Kind::Plain:
        break;
    }
    if (run.code)
        attributes.font = styles.monospaced;
    if (run.strong)
        attributes.font.setBold(true);
    if (run.emphasized)
        attributes.font.setItalic(true);
    if (run.link) {
        attributes.color = styles.link;
        attributes.underline = true;
    }
    return attributes;
}

std::unique_ptr<QTextDocument> render(const QString &source, const MarkdownStyles &styles,
                                      MarkdownDiagrams *diagrams)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(styles.body);
    QTextCursor cursor(document.get());
    std::optional<QList<int>> previous;
    std::optional<PendingDiagram> pending;
    int pictures = 0;

    const auto flush = [&] {
        if (!pending)
            return;
        const PendingDiagram diagram = std::move(*pending);
        pending.reset();
        if (const auto picture = diagrams->diagram(diagram.language, diagram.source)) {
            const QUrl name(QStringLiteral("tallowin-diagram:%1").arg(++pictures));
            QImage image = picture->image;
            image.setDevicePixelRatio(2.0);
            document->addResource(QTextDocument::ImageResource, name, image);
            QTextImageFormat format;
            format.setName(name.toString());
            format.setWidth(picture->displaySize.width());
            format.setHeight(picture->displaySize.height());
            cursor.insertImage(format);
            return;
        }
        if (const auto reason = diagrams->undrawnReason(diagram.language))
            cursor.insertText(*reason + QLatin1Char('\n'),
                              charFormat({styles.body, styles.secondary, false}));
        cursor.insertText(diagram.source, charFormat(runAttributes(diagram.first, styles)));
    };

    const QTextCharFormat prefixFormat = charFormat({styles.body, styles.secondary, false});
    for (const Run &run : runs(source)) {
        const QList<int> identity = blockIdentity(run);
        const bool sameBlock = previous ? *previous == identity : identity.isEmpty();
        if (!sameBlock) {
            flush();
            if (previous && !previous->isEmpty())
                cursor.insertText(QStringLiteral("\n\n"), prefixFormat);
            if (const auto prefix = listPrefix(run))
                cursor.insertText(*prefix, prefixFormat);
        }
        const BlockStyle style = blockStyle(run);
        if (diagrams && style.kind == BlockStyle::Kind::Code && style.language
            && style.language->toLower() == QLatin1String("mermaid")) {
            if (!pending)
                pending = PendingDiagram {style.language->toLower(), {}, run};
            pending->source += run.text;
        } else {
            cursor.insertText(run.text, charFormat(runAttributes(run, styles)));
        }
        previous = identity;
    }
    flush();
    return document;
}

} // namespace MarkdownTextRenderer

MarkdownStyles MarkdownStyles::filePage(ColorScheme scheme)
{
    return {kitFont({14, QFont::Normal}), kitFont({13, QFont::Normal, true}),
            Tokens::ink.resolve(scheme), Tokens::inkSecondary.resolve(scheme),
            Tokens::accent.resolve(scheme)};
}
