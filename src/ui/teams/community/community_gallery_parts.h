#pragma once

#include "foundation/hook.h"
#include "teams/community/community_store.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QBoxLayout;
class TWStatusPill;
class TWSymbolView;
class TWText;

namespace CommunityGallery {

// The colour of a liked heart and its count.
inline const DynamicColor likedTint {"#E0708E", "#E0708E"};

// The pill of a review status: its label and tone.
struct StatusPill
{
    QString label;
    TWStatus tone;
};
StatusPill statusPill(const QString &status);
// "by @handle · model", or "by the community · model" without a handle.
QString byline(const CommunityStore::Card &card);
// "Rejected — " and the notes of a rejected submission with notes, else none (the role shows).
std::optional<QString> rejectionLine(const CommunityStore::Submission &submission);

// A persona's picture in a circle, on its colour with its initial when it has none; ringed in
// its colour at 0.6 when `ringed`.
class PersonaAvatar final : public QWidget
{
public:
    PersonaAvatar(int side, bool ringed, QWidget *parent = nullptr);
    void setPersona(const AgentRecipe &persona);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side;
    bool m_ringed;
    int m_avatar = 0;
    QString m_name;
    QString m_colorHex;
};

// A text button of the sheet: bordered, or borderless in a tint, restyled with the scheme.
class SheetButton final : public QPushButton
{
public:
    enum class Look { Bordered, Prominent, Borderless };
    SheetButton(const QString &text, Look look, const TypeToken &type, QWidget *parent = nullptr);
    void setTint(const DynamicColor &tint);
    void restyle();

protected:
    void changeEvent(QEvent *event) override;

private:
    Look m_look;
    DynamicColor m_tint;
    bool m_restyling = false;
};

// The heart and the like count, filled and tinted when liked.
class LikeButton final : public QAbstractButton
{
public:
    explicit LikeButton(QWidget *parent = nullptr);
    void setLikes(bool liked, int count);
    bool liked() const { return m_liked; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_liked = false;
    int m_count = 0;
};

// One gallery card: avatar, name and role, byline, like, install count and "Adopt".
class CardView final : public QWidget
{
public:
    struct Actions
    {
        // The heart and "Adopt".
        Required<void(const CommunityStore::Card &)> like;
        Required<void(const CommunityStore::Card &)> adopt;
    };
    CardView(Actions actions, QWidget *parent = nullptr);
    void setCard(const CommunityStore::Card &card, bool adopted);

    const CommunityStore::Card &card() const { return m_card; }
    LikeButton *likeButton() const { return m_like; }
    SheetButton *adoptButton() const { return m_adopt; }
    TWText *byline() const { return m_byline; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Actions m_actions;
    CommunityStore::Card m_card;
    PersonaAvatar *m_avatar;
    TWText *m_name;
    TWText *m_role;
    TWText *m_byline;
    LikeButton *m_like;
    TWText *m_installs;
    SheetButton *m_adopt;
};

// One of the user's submissions: avatar, name, the role or the rejection notes, and its pill.
class SubmissionRow final : public QWidget
{
public:
    explicit SubmissionRow(QWidget *parent = nullptr);
    void setSubmission(const CommunityStore::Submission &submission);

    TWText *detail() const { return m_detail; }
    TWStatusPill *pill() const { return m_pill; }

private:
    PersonaAvatar *m_avatar;
    TWText *m_name;
    TWText *m_detail;
    TWStatusPill *m_pill;
};

// Cards in as many columns of 220 to 280 px as the width allows, 12 apart, from the leading
// edge.
class CardGrid final : public QWidget
{
public:
    static constexpr int minColumn = 220;
    static constexpr int maxColumn = 280;
    static constexpr int spacing = 12;

    explicit CardGrid(QWidget *parent = nullptr);
    void setCards(const QList<CardView *> &cards);
    const QList<CardView *> &cards() const { return m_cards; }

    // Columns and their width for a grid `width` wide.
    static std::pair<int, int> columns(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;

    QList<CardView *> m_cards;
};

} // namespace CommunityGallery
