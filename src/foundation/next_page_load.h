#pragma once

#include "foundation/cursor_paging.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// What the owner of a list paged by CursorPaging gives for its next page. `Result` is the
// fetch's answer: true with `value()`, a page carrying its `nextCursor`, or false with `error()`.
template<typename Result> struct NextPageSteps
{
    using Page = std::remove_cvref_t<decltype(std::declval<Result &&>().value())>;
    using Error = std::remove_cvref_t<decltype(std::declval<const Result &>().error())>;

    // The owner's "loading more" flag: raised before the fetch, lowered once it has answered.
    Required<void(bool)> setLoadingMore;
    Required<void(bool)> setHasMore;
    Required<QCoro::Task<Result>(std::optional<QString> cursor)> fetch;
    // A current page, after its cursor is taken and hasMore published.
    Required<void(Page page)> apply;
    // A current failure; the cursor stays, so the same page is offered again.
    Required<void(const Error &error)> fail;
};

// Fetches the page after the last one `paging`, a member of `owner`, took, unless there is none
// or `loadingMore` says one is on its way. A page of a list that a load has replaced meanwhile is
// dropped, so no row shows twice; nothing of the owner is touched once it is gone.
template<typename Result>
QCoro::Task<> loadNextPage(QObject *owner, CursorPaging &paging, bool loadingMore,
                           NextPageSteps<Result> steps)
{
    const std::optional<CursorPaging::Request> request = paging.nextPage();
    if (!request || loadingMore)
        co_return;
    QPointer<QObject> self(owner);
    steps.setLoadingMore(true);
    QCoro::Task<Result> fetching = steps.fetch(request->cursor);
    Result answer = co_await std::move(fetching);
    if (!self)
        co_return;
    if (!paging.isCurrent(*request)) {
        steps.setLoadingMore(false);
        co_return;
    }
    if (answer) {
        typename NextPageSteps<Result>::Page page = std::move(answer).value();
        paging.setNextCursor(page.nextCursor);
        steps.setHasMore(paging.hasMore());
        steps.apply(std::move(page));
    } else {
        steps.fail(answer.error());
    }
    steps.setLoadingMore(false);
}
