/*
 * Builds a request with a compact JSON body; fields not set here keep their defaults.
 */
#include "api_client.h"

#include <QJsonDocument>

APIRequest APIRequest::withJson(HTTPMethod method, QString path, const QJsonObject &body)
{
    APIRequest request;
    request.method = method;
    request.path = std::move(path);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}
