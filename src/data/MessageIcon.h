#pragma once

// The icon of a message to the user: chosen where the message is made (the
// reader, the importer) and shown by the platform's message box.
enum class MessageIcon { None, Warning, Error, Question };
