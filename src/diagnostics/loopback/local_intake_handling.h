#pragma once

#include "diagnostics/loopback/intake_answers.h"
#include "diagnostics/loopback/intake_request.h"

#include <QCoroTask>
#include <QObject>

// How the loopback server reaches the artifact intake. Main thread.
class LocalIntakeHandling : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A decoded intake (or its refusal) answered in the sender's style.
    virtual QCoro::Task<LocalIntakeResponse> handleIntake(IntakeDecoding decoding, bool wantsJSON)
        = 0;
    // The confirmation page of a receipt, or 404.
    virtual QCoro::Task<LocalIntakeResponse> savedPage(QString receiptId) = 0;
};
