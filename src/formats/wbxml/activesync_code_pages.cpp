// The names are the ones the commands read and write. In places they differ from the published ones.
#include "formats/wbxml/activesync_code_pages.h"

namespace ombrelin {
namespace {

// clang-format off
constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncSync_tag_table[] = {
    {"Sync", 0x05}, {"Responses", 0x06}, {"Add", 0x07}, {"Change", 0x08}, {"Delete", 0x09},
    {"Fetch", 0x0A}, {"SyncKey", 0x0B}, {"ClientId", 0x0C}, {"ServerId", 0x0D}, {"Status", 0x0E},
    {"Collection", 0x0F}, {"Class", 0x10}, {"CollectionId", 0x12}, {"GetChanges", 0x13},
    {"MoreAvailable", 0x14}, {"WindowSize", 0x15}, {"Commands", 0x16}, {"Options", 0x17},
    {"FilterType", 0x18}, {"Truncation", 0x19}, {"Conflict", 0x1B}, {"Collections", 0x1C},
    {"ApplicationData", 0x1D}, {"DeletesAsMoves", 0x1E}, {"Supported", 0x20}, {"SoftDelete", 0x21},
    {"MIMESupport", 0x22}, {"MIMETruncation", 0x23}, {"Wait", 0x24}, {"Limit", 0x25},
    {"Partial", 0x26}, {"ConversationMode", 0x27}, {"MaxItems", 0x28}, {"HeartbeatInterval", 0x29},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncContacts_tag_table[] = {
    {"Anniversary", 0x05}, {"AssistantName", 0x06}, {"AssistantTelephoneNumber", 0x07},
    {"Birthday", 0x08}, {"Body", 0x09}, {"BodySize", 0x0A}, {"BodyTruncated", 0x0B},
    {"Business2PhoneNumber", 0x0C}, {"BusinessCity", 0x0D},
    {"BusinessCountry", 0x0E}, {"BusinessPostalCode", 0x0F}, {"BusinessState", 0x10},
    {"BusinessStreet", 0x11}, {"BusinessFaxNumber", 0x12}, {"BusinessPhoneNumber", 0x13},
    {"CarPhoneNumber", 0x14}, {"Categories", 0x15}, {"Category", 0x16}, {"Children", 0x17},
    {"Child", 0x18}, {"CompanyName", 0x19}, {"Department", 0x1A}, {"Email1Address", 0x1B},
    {"Email2Address", 0x1C}, {"Email3Address", 0x1D}, {"FileAs", 0x1E}, {"FirstName", 0x1F},
    {"Home2PhoneNumber", 0x20}, {"HomeAddressCity", 0x21}, {"HomeAddressCountry", 0x22},
    {"HomeAddressPostalCode", 0x23}, {"HomeAddressState", 0x24}, {"HomeAddressStreet", 0x25},
    {"HomeFaxNumber", 0x26}, {"HomePhoneNumber", 0x27}, {"JobTitle", 0x28}, {"LastName", 0x29},
    {"MiddleName", 0x2A}, {"MobilePhoneNumber", 0x2B}, {"OfficeLocation", 0x2C},
    {"OtherCity", 0x2D}, {"OtherCountry", 0x2E}, {"OtherPostalCode", 0x2F}, {"OtherState", 0x30},
    {"OtherStreet", 0x31}, {"PagerNumber", 0x32}, {"RadioPhoneNumber", 0x33}, {"Spouse", 0x34},
    {"Suffix", 0x35}, {"Title", 0x36}, {"Webpage", 0x37}, {"YomiCompanyName", 0x38},
    {"YomiFirstName", 0x39}, {"YomiLastName", 0x3A}, {"Rtf", 0x3B}, {"Picture", 0x3C},
    {"Alias", 0x3D}, {"WeightedRank", 0x3E},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncEMail_tag_table[] = {
    {"Body", 0x0C}, {"BodySize", 0x0D}, {"BodyTruncated", 0x0E}, {"DateReceived", 0x0F},
    {"DisplayTo", 0x11}, {"Importance", 0x12}, {"MessageClass", 0x13},
    {"Subject", 0x14}, {"Read", 0x15}, {"To", 0x16}, {"CC", 0x17}, {"From", 0x18},
    {"ReplyTo", 0x19}, {"AllDayEvent", 0x1A}, {"Categories", 0x1B}, {"Category", 0x1C},
    {"DTStamp", 0x1D}, {"EndTime", 0x1E}, {"InstanceType", 0x1F}, {"BusyStatus", 0x20},
    {"Location", 0x21}, {"MeetingRequest", 0x22}, {"Organizer", 0x23}, {"RecurrenceId", 0x24},
    {"Reminder", 0x25}, {"ResponseRequested", 0x26}, {"Recurrences", 0x27}, {"Recurrence", 0x28},
    {"Recurrence_Type", 0x29}, {"Recurrence_Until", 0x2A}, {"Recurrence_Occurrences", 0x2B},
    {"Recurrence_Interval", 0x2C}, {"Recurrence_DayOfWeek", 0x2D}, {"Recurrence_DayOfMonth", 0x2E},
    {"Recurrence_WeekOfMonth", 0x2F}, {"Recurrence_MonthOfYear", 0x30}, {"StartTime", 0x31},
    {"Sensitivity", 0x32}, {"TimeZone", 0x33}, {"GlobalObjId", 0x34}, {"ThreadTopic", 0x35},
    {"MIMEData", 0x36}, {"MIMETruncated", 0x37}, {"MIMESize", 0x38}, {"InternetCPID", 0x39},
    {"Flag", 0x3A}, {"FlagStatus", 0x3B}, {"ContentClass", 0x3C},
    {"FlagType", 0x3D}, {"CompleteTime", 0x3E}, {"DisallowNewTimeProposal", 0x3F},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncCalendar_tag_table[] = {
    {"TimeZone", 0x05}, {"AllDayEvent", 0x06}, {"Attendees", 0x07}, {"Attendee", 0x08},
    {"Attendee_Email", 0x09}, {"Attendee_Name", 0x0A}, {"Body", 0x0B}, {"BodyTruncated", 0x0C},
    {"BusyStatus", 0x0D}, {"Categories", 0x0E},
    {"Category", 0x0F}, {"Rtf", 0x10}, {"DTStamp", 0x11}, {"EndTime", 0x12}, {"Exception", 0x13},
    {"Exceptions", 0x14}, {"Exception_Deleted", 0x15}, {"Exception_StartTime", 0x16},
    {"Location", 0x17}, {"MeetingStatus", 0x18}, {"Organizer_Email", 0x19},
    {"Organizer_Name", 0x1A}, {"Recurrence", 0x1B}, {"Recurrence_Type", 0x1C},
    {"Recurrence_Until", 0x1D}, {"Recurrence_Occurrences", 0x1E}, {"Recurrence_Interval", 0x1F},
    {"Recurrence_DayOfWeek", 0x20}, {"Recurrence_DayOfMonth", 0x21},
    {"Recurrence_WeekOfMonth", 0x22}, {"Recurrence_MonthOfYear", 0x23}, {"Reminder", 0x24},
    {"Sensitivity", 0x25}, {"Subject", 0x26}, {"StartTime", 0x27}, {"UID", 0x28},
    {"Attendee_Status", 0x29}, {"Attendee_Type", 0x2A}, {"DisallowNewTimeProposal", 0x33},
    {"ResponseRequested", 0x34}, {"AppointmentReplyTime", 0x35}, {"ResponseType", 0x36},
    {"CalendarType", 0x37}, {"IsLeapMonth", 0x38}, {"FirstDayOfWeek", 0x39},
    {"OnlineMeetingConfLink", 0x3A}, {"OnlineMeetingExternalLink", 0x3B},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncMove_tag_table[] = {
    {"MoveItems", 0x05}, {"Move", 0x06}, {"SrcMsgId", 0x07}, {"SrcFldId", 0x08}, {"DstFldId", 0x09},
    {"Response", 0x0A}, {"Status", 0x0B}, {"DstMsgId", 0x0C},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncGetItemEstimate_tag_table[] = {
    {"GetItemEstimate", 0x05}, {"Version", 0x06}, {"Collections", 0x07}, {"Collection", 0x08},
    {"Class", 0x09}, {"CollectionId", 0x0A}, {"DateTime", 0x0B}, {"Estimate", 0x0C},
    {"Response", 0x0D}, {"Status", 0x0E},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncFolderHierarchy_tag_table[] = {
    {"GetHierarchy", 0x05}, {"Folder", 0x06}, {"DisplayName", 0x07}, {"ServerId", 0x08},
    {"ParentId", 0x09}, {"Type", 0x0A}, {"Status", 0x0C}, {"Changes", 0x0E}, {"Add", 0x0F},
    {"Delete", 0x10}, {"Update", 0x11}, {"SyncKey", 0x12}, {"FolderCreate", 0x13},
    {"FolderDelete", 0x14}, {"FolderUpdate", 0x15}, {"FolderSync", 0x16}, {"Count", 0x17},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncMeetingResponse_tag_table[] = {
    {"CalendarId", 0x05}, {"CollectionId", 0x06}, {"MeetingResponse", 0x07}, {"RequestId", 0x08},
    {"Request", 0x09}, {"Result", 0x0A}, {"Status", 0x0B}, {"UserResponse", 0x0C},
    {"InstanceId", 0x0E},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncTask_tag_table[] = {
    {"Body", 0x05}, {"BodySize", 0x06}, {"BodyTruncated", 0x07}, {"Categories", 0x08},
    {"Category", 0x09}, {"Complete", 0x0A}, {"DateCompleted", 0x0B},
    {"DueDate", 0x0C}, {"UTCDueDate", 0x0D}, {"Importance", 0x0E}, {"Recurrence", 0x0F},
    {"Recurrence_Type", 0x10}, {"Recurrence_Start", 0x11}, {"Recurrence_Until", 0x12},
    {"Recurrence_Occurrences", 0x13}, {"Recurrence_Interval", 0x14},
    {"Recurrence_DayOfMonth", 0x15}, {"Recurrence_DayOfWeek", 0x16},
    {"Recurrence_WeekOfMonth", 0x17}, {"Recurrence_MonthOfYear", 0x18},
    {"Recurrence_Regenerate", 0x19}, {"Recurrence_DeadOccur", 0x1A}, {"ReminderSet", 0x1B},
    {"ReminderTime", 0x1C}, {"Sensitivity", 0x1D}, {"StartDate", 0x1E}, {"UTCStartDate", 0x1F},
    {"Subject", 0x20}, {"Rtf", 0x21}, {"OrdinalDate", 0x22}, {"SubOrdinalDate", 0x23},
    {"CalendarType", 0x24}, {"IsLeapMonth", 0x25}, {"FirstDayOfWeek", 0x26},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncResolveRecipients_tag_table[] = {
    {"ResolveRecipients", 0x05}, {"Response", 0x06}, {"Status", 0x07}, {"Type", 0x08},
    {"Recipient", 0x09}, {"DisplayName", 0x0A}, {"EmailAddress", 0x0B}, {"Certificates", 0x0C},
    {"Certificate", 0x0D}, {"MiniCertificate", 0x0E}, {"Options", 0x0F}, {"To", 0x10},
    {"CertificateRetrieval", 0x11}, {"RecipientCount", 0x12}, {"MaxCertificates", 0x13},
    {"MaxAmbiguousRecipients", 0x14}, {"CertificateCount", 0x15}, {"Availability", 0x16},
    {"StartTime", 0x17}, {"EndTime", 0x18}, {"MergedFreeBusy", 0x19}, {"Picture", 0x1A},
    {"MaxSize", 0x1B}, {"Data", 0x1C}, {"MaxPictures", 0x1D},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncValidateCert_tag_table[] = {
    {"ValidateCert", 0x05}, {"Certificates", 0x06}, {"Certificate", 0x07},
    {"CertificateChain", 0x08}, {"CheckCRL", 0x09}, {"Status", 0x0A},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncContacts2_tag_table[] = {
    {"CustomerId", 0x05}, {"GovernmentId", 0x06}, {"IMAddress", 0x07}, {"IMAddress2", 0x08},
    {"IMAddress3", 0x09}, {"ManagerName", 0x0A}, {"CompanyMainPhone", 0x0B}, {"AccountName", 0x0C},
    {"NickName", 0x0D}, {"MMS", 0x0E},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncPing_tag_table[] = {
    {"Ping", 0x05}, {"AutdState (Not used)", 0x06}, {"Status", 0x07}, {"HeartbeatInterval", 0x08},
    {"Folders", 0x09}, {"Folder", 0x0A}, {"Id", 0x0B}, {"Class", 0x0C}, {"MaxFolders", 0x0D},
};

// Token 0x10 has two names, and decodes as the first.
constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncProvision_tag_table[] = {
    {"Provision", 0x05}, {"Policies", 0x06}, {"Policy", 0x07}, {"PolicyType", 0x08},
    {"PolicyKey", 0x09}, {"Data", 0x0A}, {"Status", 0x0B}, {"RemoteWipe", 0x0C},
    {"EASProvisionDoc", 0x0D}, {"DevicePasswordEnabled", 0x0E},
    {"AlphanumericDevicePasswordRequired", 0x0F}, {"DeviceEncryptionEnabled", 0x10},
    {"RequireStorageCardEncryption", 0x10}, {"PasswordRecoveryEnabled", 0x11},
    {"AttachmentsEnabled", 0x13}, {"MinDevicePasswordLength", 0x14},
    {"MaxInactivityTimeDeviceLock", 0x15}, {"MaxDevicePasswordFailedAttempts", 0x16},
    {"MaxAttachmentSize", 0x17}, {"AllowSimpleDevicePassword", 0x18},
    {"DevicePasswordExpiration", 0x19}, {"DevicePasswordHistory", 0x1A}, {"AllowStorageCard", 0x1B},
    {"AllowCamera", 0x1C}, {"RequireDeviceEncryption", 0x1D}, {"AllowUnsignedApplications", 0x1E},
    {"AllowUnsignedInstallationPackages", 0x1F}, {"MinDevicePasswordComplexCharacters", 0x20},
    {"AllowWiFi", 0x21}, {"AllowTextMessaging", 0x22}, {"AllowPOPIMAPEmail", 0x23},
    {"AllowBluetooth", 0x24}, {"AllowIrDA", 0x25}, {"RequireManualSyncWhenRoaming", 0x26},
    {"AllowDesktopSync", 0x27}, {"MaxCalendarAgeFilter", 0x28}, {"AllowHTMLEmail", 0x29},
    {"MaxEmailAgeFilter", 0x2A}, {"MaxEmailBodyTruncationSize", 0x2B},
    {"MaxEmailHTMLBodyTruncationSize", 0x2C}, {"RequireSignedSMIMEMessages", 0x2D},
    {"RequireEncryptedSMIMEMessages", 0x2E}, {"RequireSignedSMIMEAlgorithm", 0x2F},
    {"RequireEncryptionSMIMEAlgorithm", 0x30}, {"AllowSMIMEEncryptionAlgorithmNegotiation", 0x31},
    {"AllowSMIMESoftCerts", 0x32}, {"AllowBrowser", 0x33}, {"AllowConsumerEmail", 0x34},
    {"AllowRemoteDesktop", 0x35}, {"AllowInternetSharing", 0x36},
    {"UnapprovedInROMApplicationList", 0x37}, {"ApplicationName", 0x38},
    {"ApprovedApplicationList", 0x39}, {"Hash", 0x3A},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncSearch_tag_table[] = {
    {"Search", 0x05}, {"Store", 0x07}, {"Name", 0x08}, {"Query", 0x09}, {"Options", 0x0A},
    {"Range", 0x0B}, {"Status", 0x0C}, {"Response", 0x0D}, {"Result", 0x0E}, {"Properties", 0x0F},
    {"Total", 0x10}, {"EqualTo", 0x11}, {"Value", 0x12}, {"And", 0x13}, {"Or", 0x14},
    {"FreeText", 0x15}, {"DeepTraversal", 0x17}, {"LongId", 0x18}, {"RebuildResults", 0x19},
    {"LessThan", 0x1A}, {"GreaterThan", 0x1B}, {"UserName", 0x1E}, {"Password", 0x1F},
    {"ConversationId", 0x20}, {"Picture", 0x21}, {"MaxSize", 0x22}, {"MaxPictures", 0x23},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncGAL_tag_table[] = {
    {"DisplayName", 0x05}, {"Phone", 0x06}, {"Office", 0x07}, {"Title", 0x08}, {"Company", 0x09},
    {"Alias", 0x0A}, {"FirstName", 0x0B}, {"LastName", 0x0C}, {"HomePhone", 0x0D},
    {"MobilePhone", 0x0E}, {"EmailAddress", 0x0F}, {"Picture", 0x10}, {"Status", 0x11},
    {"Data", 0x12},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncBase_tag_table[] = {
    {"BodyPreference", 0x05}, {"Type", 0x06}, {"TruncationSize", 0x07}, {"AllOrNone", 0x08},
    {"Body", 0x0A}, {"Data", 0x0B}, {"EstimatedDataSize", 0x0C}, {"Truncated", 0x0D},
    {"Attachments", 0x0E}, {"Attachment", 0x0F}, {"DisplayName", 0x10}, {"FileReference", 0x11},
    {"Method", 0x12}, {"ContentId", 0x13}, {"ContentLocation (not used)", 0x14}, {"IsInline", 0x15},
    {"NativeBodyType", 0x16}, {"ContentType", 0x17}, {"Preview", 0x18},
    {"BodyPartPreference", 0x19}, {"BodyPart", 0x1A}, {"Status", 0x1B}, {"AirSyncBaseAdd", 0x1C},
    {"AirSyncBaseDelete", 0x1D}, {"AirSyncBaseClientId", 0x1E}, {"AirSyncBaseContent", 0x1F},
    {"AirSyncBaseLocation", 0x20}, {"AirSyncBaseAnnotation", 0x21}, {"AirSyncBaseStreet", 0x22},
    {"AirSyncBaseCity", 0x23}, {"AirSyncBaseState", 0x24}, {"AirSyncBaseCountry", 0x25},
    {"AirSyncBasePostalCode", 0x26}, {"AirSyncBaseLatitude", 0x27}, {"AirSyncBaseLongitude", 0x28},
    {"AirSyncBaseAccuracy", 0x29}, {"AirSyncBaseAltitude", 0x2A},
    {"AirSyncBaseAltitudeAccuracy", 0x2B}, {"AirSyncBaseLocationUri", 0x2C}, {"InstanceId", 0x2D},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncSettings_tag_table[] = {
    {"Settings", 0x05}, {"Status", 0x06}, {"Get", 0x07}, {"Set", 0x08}, {"Oof", 0x09},
    {"OofState", 0x0A}, {"StartTime", 0x0B}, {"EndTime", 0x0C}, {"OofMessage", 0x0D},
    {"AppliesToInternal", 0x0E}, {"AppliesToExternalKnown", 0x0F},
    {"AppliesToExternalUnknown", 0x10}, {"Enabled", 0x11}, {"ReplyMessage", 0x12},
    {"BodyType", 0x13}, {"DevicePassword", 0x14}, {"Password", 0x15}, {"DeviceInformation", 0x16},
    {"Model", 0x17}, {"IMEI", 0x18}, {"FriendlyName", 0x19}, {"OS", 0x1A}, {"OSLanguage", 0x1B},
    {"PhoneNumber", 0x1C}, {"UserInformation", 0x1D}, {"EmailAddresses", 0x1E},
    {"SmtpAddress", 0x1F}, {"UserAgent", 0x20}, {"EnableOutboundSMS", 0x21},
    {"MobileOperator", 0x22}, {"PrimarySmtpAddress", 0x23}, {"Accounts", 0x24}, {"Account", 0x25},
    {"AccountId", 0x26}, {"AccountName", 0x27}, {"UserDisplayName", 0x28}, {"SendDisabled", 0x29},
    {"RightsManagementInformation", 0x2B},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncItemOpterations_tag_table[] = {
    {"ItemOperations", 0x05}, {"Fetch", 0x06}, {"Store", 0x07}, {"Options", 0x08}, {"Range", 0x09},
    {"Total", 0x0A}, {"Properties", 0x0B}, {"Data", 0x0C}, {"Status", 0x0D}, {"Response", 0x0E},
    {"Version", 0x0F}, {"Schema", 0x10}, {"Part", 0x11}, {"EmptyFolderContents", 0x12},
    {"DeleteSubFolders", 0x13}, {"UserName", 0x14}, {"Password", 0x15}, {"Move", 0x16},
    {"DstFldId", 0x17}, {"ConversationId", 0x18}, {"MoveAlways", 0x19},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncComposeEMail_tag_table[] = {
    {"SendMail", 0x05}, {"SmartForward", 0x06}, {"SmartReply", 0x07}, {"SaveInSentItems", 0x08},
    {"ReplaceMime", 0x09}, {"Source", 0x0B}, {"FolderId", 0x0C}, {"ItemId", 0x0D}, {"LongId", 0x0E},
    {"InstanceId", 0x0F}, {"MIME", 0x10}, {"ClientId", 0x11}, {"Status", 0x12}, {"AccountId", 0x13},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncEMail2_tag_table[] = {
    {"UmCallerID", 0x05}, {"UmUserNotes", 0x06}, {"UmAttDuration", 0x07}, {"UmAttOrder", 0x08},
    {"ConversationId", 0x09}, {"ConversationIndex", 0x0A}, {"LastVerbExecuted", 0x0B},
    {"LastVerbExecutionTime", 0x0C}, {"ReceivedAsBcc", 0x0D}, {"Sender", 0x0E},
    {"CalendarType", 0x0F}, {"IsLeapMonth", 0x10}, {"AccountId", 0x11}, {"FirstDayOfWeek", 0x12},
    {"MeetingMessageType", 0x13},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_ActiveSyncNotes_tag_table[] = {
    {"Subject", 0x05}, {"MessageClass", 0x06}, {"LastModifiedDate", 0x07}, {"Categories", 0x08},
    {"Category", 0x09},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_RightsManagement_tag_table[] = {
    {"RightsManagementSupport", 0x05}, {"RightsManagementTemplates", 0x06},
    {"RightsManagementTemplate", 0x07}, {"RightsManagementLicense", 0x08}, {"EditAllowed", 0x09},
    {"ReplyAllowed", 0x0A}, {"ReplyAllAllowed", 0x0B}, {"ForwardAllowed", 0x0C},
    {"ModifyRecipientsAllowed", 0x0D}, {"ExtractAllowed", 0x0E}, {"PrintAllowed", 0x0F},
    {"ExportAllowed", 0x10}, {"ProgrammaticAccessAllowed", 0x11}, {"Owner", 0x12},
    {"ContentExpiryDate", 0x13}, {"TemplateID", 0x14}, {"TemplateName", 0x15},
    {"TemplateDescription", 0x16}, {"ContentOwner", 0x17},
    {"RemoveRightsManagementProtection", 0x18},
};

constexpr SYNCML_WBXML_TAG_ENTRY wbxml_Hotmail_tag_table[] = {
    {"Annotations", 0x05}, {"Annotation", 0x06}, {"Name", 0x07}, {"Value", 0x08},
};
// clang-format on

struct PageDefinition {
  AS_CodePage Page;
  std::string_view Namespace;
  std::span<const SYNCML_WBXML_TAG_ENTRY> Tags;
};

constexpr PageDefinition kPages[] = {
    {AS_CodePage::AirSync, "AirSync", wbxml_ActiveSyncSync_tag_table},
    {AS_CodePage::Contacts, "Contacts", wbxml_ActiveSyncContacts_tag_table},
    {AS_CodePage::Email, "Email", wbxml_ActiveSyncEMail_tag_table},
    {AS_CodePage::Calendar, "Calendar", wbxml_ActiveSyncCalendar_tag_table},
    {AS_CodePage::Move, "Move", wbxml_ActiveSyncMove_tag_table},
    {AS_CodePage::ItemEstimate, "ItemEstimate", wbxml_ActiveSyncGetItemEstimate_tag_table},
    {AS_CodePage::FolderHierarchy, "FolderHierarchy", wbxml_ActiveSyncFolderHierarchy_tag_table},
    {AS_CodePage::MeetingResponse, "MeetingResponse", wbxml_ActiveSyncMeetingResponse_tag_table},
    {AS_CodePage::Tasks, "Tasks", wbxml_ActiveSyncTask_tag_table},
    {AS_CodePage::ResolveRecipients, "ResolveRecipients", wbxml_ActiveSyncResolveRecipients_tag_table},
    {AS_CodePage::ValidateCert, "ValidateCert", wbxml_ActiveSyncValidateCert_tag_table},
    {AS_CodePage::Contacts2, "Contacts2", wbxml_ActiveSyncContacts2_tag_table},
    {AS_CodePage::Ping, "Ping", wbxml_ActiveSyncPing_tag_table},
    {AS_CodePage::Provision, "Provision", wbxml_ActiveSyncProvision_tag_table},
    {AS_CodePage::Search, "Search", wbxml_ActiveSyncSearch_tag_table},
    {AS_CodePage::Gal, "gal", wbxml_ActiveSyncGAL_tag_table},
    {AS_CodePage::AirSyncBase, "AirSyncBase", wbxml_ActiveSyncBase_tag_table},
    {AS_CodePage::Settings, "Settings", wbxml_ActiveSyncSettings_tag_table},
    {AS_CodePage::ItemOperations, "ItemOperations", wbxml_ActiveSyncItemOpterations_tag_table},
    {AS_CodePage::ComposeMail, "ComposeMail", wbxml_ActiveSyncComposeEMail_tag_table},
    {AS_CodePage::Email2, "Email2", wbxml_ActiveSyncEMail2_tag_table},
    {AS_CodePage::Notes, "Notes", wbxml_ActiveSyncNotes_tag_table},
    {AS_CodePage::RightsManagement, "RightsManagement", wbxml_RightsManagement_tag_table},
    {AS_CodePage::Hotmail, "Hotmail", wbxml_Hotmail_tag_table},
};

constexpr double kVersion2_5 = 2.5;
constexpr double kVersion12_1 = 12.1;
constexpr double kVersion14_0 = 14.0;
constexpr double kEveryLaterVersion = 1e9;
constexpr int kLastTag = 0x3F;

// The tags that not every version knows: a client knows them when Above < its version <= Through.
struct TagVersions {
  AS_CodePage Page;
  int FirstTag;
  int LastTag;
  double Above;
  double Through = kEveryLaterVersion;
};

// The first row that holds a tag decides; a tag in no row is known to every version.
constexpr TagVersions kTagVersions[] = {
    // 2.5 keeps an item's body in its own page; 12.0 moved it to AirSyncBase.
    {AS_CodePage::Contacts, 0x09, 0x0B, 0, kVersion2_5},
    {AS_CodePage::Email, 0x0C, 0x0E, 0, kVersion2_5},
    {AS_CodePage::Email, 0x36, 0x38, 0, kVersion2_5},
    {AS_CodePage::Calendar, 0x0B, 0x0C, 0, kVersion2_5},
    {AS_CodePage::Tasks, 0x05, 0x07, 0, kVersion2_5},
    {AS_CodePage::AirSyncBase, 0, kLastTag, kVersion2_5},
    // The character set and the flags of mail came with 12.0, DisallowNewTimeProposal with 14.0.
    {AS_CodePage::Email, 0x39, 0x3E, kVersion2_5},
    {AS_CodePage::Email, 0x3F, 0x3F, kVersion12_1},
    {AS_CodePage::Email2, 0x11, 0x13, kVersion14_0},
    {AS_CodePage::Email2, 0, kLastTag, kVersion12_1},
    {AS_CodePage::RightsManagement, 0, kLastTag, kVersion12_1},
    // An attendee's status and type came with 12.0.
    {AS_CodePage::Calendar, 0x29, 0x2A, kVersion2_5},
    {AS_CodePage::Calendar, 0x33, 0x36, kVersion12_1},
    {AS_CodePage::Calendar, 0x37, 0x37, kVersion14_0},
    {AS_CodePage::Calendar, 0x38, 0x38, kVersion12_1},
    {AS_CodePage::Calendar, 0x39, 0x39, kVersion14_0},
    {AS_CodePage::Gal, 0x10, 0x12, kVersion14_0},
    // The accounts of UserInformation, from PrimarySmtpAddress on, and rights management are 14.1's.
    {AS_CodePage::Settings, 0x23, 0x2B, kVersion14_0},
};

}  // namespace

bool TagIsInVersion(AS_CodePage page, int tag, double version) {
  for (const TagVersions& row : kTagVersions) {
    if (row.Page == page && row.FirstTag <= tag && tag <= row.LastTag) {
      return row.Above < version && version <= row.Through;
    }
  }
  return true;
}

std::string_view NamespaceName(AS_CodePage page) {
  for (const PageDefinition& definition : kPages) {
    if (definition.Page == page) return definition.Namespace;
  }
  return {};
}

WBXMLCodePages::WBXMLCodePages() {
  for (const PageDefinition& definition : kPages) pages_.emplace(definition.Page, definition.Tags);
}

const WbxmlTagTable* WBXMLCodePages::GetCodePage(AS_CodePage page) const {
  const auto found = pages_.find(page);
  return found == pages_.end() ? nullptr : &found->second;
}

const WBXMLCodePages& ActiveSyncCodePages() {
  static const WBXMLCodePages pages;
  return pages;
}

}  // namespace ombrelin
