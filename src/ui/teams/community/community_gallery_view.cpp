#include "community_gallery_view.h"

#include "teams/community/community_store.h"

CommunityGalleryView::CommunityGalleryView(APIClient &api, RecipeStore &recipes, QWidget *parent)
    : QDialog(parent)
    , m_api(api)
    , m_recipes(recipes)
    , m_store(std::make_unique<CommunityStore>(api))
{
    setObjectName(QStringLiteral("communityGallery"));
    setWindowTitle(QStringLiteral("Community"));
}

CommunityGalleryView::~CommunityGalleryView() = default;

CommunityGalleryView *CommunityGalleryView::present(APIClient &api, RecipeStore &recipes,
                                                    QWidget *window)
{
    auto *sheet = new CommunityGalleryView(api, recipes, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

QString CommunityGalleryView::statusLabel(const QString &status)
{
    return status;
}
