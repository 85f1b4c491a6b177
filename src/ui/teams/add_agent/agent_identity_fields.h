#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class TWText;

// A persona's portrait in a circle with a ring in its colour, or (as a face button) the ring
// of the face that is picked.
class PersonaFaceView final : public QAbstractButton
{
    Q_OBJECT
public:
    PersonaFaceView(int face, int side, QWidget *parent = nullptr);

    void setFace(int face, const QString &colorHex);
    // A face button: an accent ring of 2 when picked, else a hairline ring of 1.
    void setPickable(bool pickable);
    int face() const { return m_face; }
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_face;
    int m_side;
    QString m_colorHex;
    bool m_pickable = false;
    qreal m_ring = 2;
};

// The identity part of the persona form: name, role, face and description, written straight
// into the draft as typed. The name's clash with a teammate shows under it; nothing is blocked
// here.
class AgentIdentityFields final : public QWidget
{
    Q_OBJECT
public:
    AgentIdentityFields(const AgentRecipe &draft, QStringList teammateNames,
                        QWidget *parent = nullptr);

    void setDraft(const AgentRecipe &draft);
    const AgentRecipe &draft() const { return m_draft; }
    // Face n and its colour.
    void pickFace(int face);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *roleField() const { return m_role; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    TWText *nameMessage() const { return m_message; }
    PersonaFaceView *faceButton(int face) const { return m_faces.value(face - 1); }

Q_SIGNALS:
    void draftEdited(const AgentRecipe &draft);

private:
    void edited();
    void refresh();

    AgentRecipe m_draft;
    const QStringList m_teammates;
    PersonaFaceView *m_preview;
    QLineEdit *m_name;
    TWText *m_message;
    QLineEdit *m_role;
    QPlainTextEdit *m_description;
    QList<PersonaFaceView *> m_faces;
};
