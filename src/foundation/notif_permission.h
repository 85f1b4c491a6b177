#pragma once

// What the person allowed for the application's notifications.
enum class NotifPermission { NotDetermined, Authorized, Denied, Provisional };
