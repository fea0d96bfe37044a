// The Weibo API client session: the application's key and secret, the user's token pair and login
// state, the response format, and the objects that sign and send requests. One per program,
// created at start and kept for the whole run.
//
// Threads: the window thread only. A call waits for its exchange while window messages keep
// flowing, so a timer or a click may run another operation of the same session in the middle of
// it; every operation reads the fields it needs at its start, and the last writer wins.
//
// Failure: an empty result (empty WebResponse, false or the text named below) and, where there is
// one, an error text recorded as the process-wide last error. Transport failures record nothing.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "weibo/request_signer.h"
#include "weibo/web_requester.h"
#include "xml/xml_document.h"

namespace nimbo::weibo {

class WeiboClient {
 public:
  // Both the signer and the unsigned requester go through `exchanger`.
  explicit WeiboClient(std::shared_ptr<HttpExchanger> exchanger = defaultExchanger());

  // Always true. Keeps the login state and the token pair; the format goes back to "xml".
  bool create(std::string_view appKey, std::string_view appSecret);
  // Tags the next unsigned call (signed calls are never tagged).
  void setRequestKey(std::string_view key) { requester_.setRequestKey(key); }
  bool cancelRequests(std::string_view key) { return WebRequester::cancel(key); }
  int loginState() const { return loginState_; }
  // token + "@+@" + token secret.
  Text tokenPair() const { return token_ + "@+@" + tokenSecret_; }
  // 1 selects "json", anything else "xml"; returns the new format.
  Text setFormat(int useJson);
  const Text& format() const { return format_; }
  // Takes the pair as an access token and verifies it. False (and state 0) only when the
  // verification got no answer at all; an error document still counts as an answer.
  bool loginWithToken(std::string_view token, std::string_view tokenSecret);
  // Empty text, or "您未创建SDK" when the session was not created.
  Text logout();

  // The request-token exchange: the authorisation page's address as text (empty bytes), opened in
  // the default browser unless `noBrowser`. In state 1 without `again`, the stored address again.
  // On a rejected answer, the answer itself.
  WebResponse requestAuthorization(bool noBrowser, bool again);
  // The access-token exchange with the PIN the authorisation page showed.
  bool fetchAccessToken(std::string_view verifier);

  // The endpoint calls, in the catalog's order. Each checks the session, builds its query text
  // (texts included when not empty, counts when above 0, flags when 1, ranged values when inside
  // their range, fixed values always; "enc" values percent-encoded), signs and sends it, and
  // returns the answer unchanged. A query text that ends up empty goes out in the query form, a GET.
  WebResponse verifyCredentials();
  WebResponse publicTimeline(int count, int baseApp);
  WebResponse friendsTimeline(std::string_view sinceId, std::string_view maxId, int count, int page, int baseApp,
                              int feature);
  WebResponse userTimeline(std::string_view userId, std::string_view screenName, std::string_view sinceId,
                           std::string_view maxId, int count, int page, int baseApp, int feature);
  WebResponse mentions(std::string_view sinceId, std::string_view maxId, int count, int page);
  WebResponse commentsTimeline(std::string_view sinceId, std::string_view maxId, int count, int page);
  WebResponse commentsByMe(std::string_view sinceId, std::string_view maxId, int count, int page);
  WebResponse commentsToMe(std::string_view sinceId, std::string_view maxId, int count, int page);
  WebResponse statusComments(std::string_view id, int count, int page);
  WebResponse statusCounts(std::string_view ids);
  WebResponse repostTimeline(std::string_view id, std::string_view sinceId, std::string_view maxId, int count,
                             int page);
  WebResponse repostByMe(std::string_view id, std::string_view sinceId, std::string_view maxId, int count, int page);
  WebResponse unreadCounts(int withNewStatus, std::string_view sinceId);
  WebResponse resetCount(int type);
  // Unsigned, through the session's own requester, so the request key applies.
  WebResponse emotions(std::string_view type, std::string_view language);
  WebResponse showStatus(std::string_view id);
  // Sends nothing: opens the status's page in the default browser. Always an empty result.
  WebResponse openStatusPage(std::string_view userId, std::string_view statusId);
  WebResponse updateStatus(std::string_view status, std::string_view inReplyToStatusId);
  // With a picture: a multipart POST to "statuses/upload.xml", the status in the query.
  WebResponse uploadStatus(std::string_view status, const Bytes& picture);
  WebResponse destroyStatus(std::string_view id);
  WebResponse repost(std::string_view id, std::string_view status, int isComment);
  WebResponse comment(std::string_view id, std::string_view comment, std::string_view cid, int withoutMention,
                      int commentOri);
  WebResponse destroyComment(std::string_view id);
  WebResponse destroyComments(std::string_view ids);
  WebResponse reply(std::string_view cid, std::string_view comment, std::string_view id, int withoutMention);
  WebResponse showUser(std::string_view userId, std::string_view screenName);
  WebResponse friends(std::string_view userId, std::string_view screenName, std::string_view cursor, int count);
  WebResponse followers(std::string_view userId, std::string_view screenName, std::string_view cursor, int count);
  WebResponse hotUsers(std::string_view category);
  WebResponse updateRemark(std::string_view userId, std::string_view remark);
  WebResponse userSuggestions(int withReason);
  WebResponse directMessages(std::string_view sinceId, std::string_view maxId, int count, int page);
  WebResponse sentDirectMessages(std::string_view sinceId, std::string_view maxId, int count, int page);
  WebResponse newDirectMessage(std::string_view id, std::string_view text, std::string_view userId,
                               std::string_view screenName);
  WebResponse destroyDirectMessage(std::string_view id);
  WebResponse destroyDirectMessages(std::string_view ids);
  WebResponse follow(std::string_view userId, std::string_view screenName);
  WebResponse unfollow(std::string_view userId, std::string_view screenName);
  WebResponse friendshipExists(std::string_view userA, std::string_view userB);
  WebResponse showFriendship(std::string_view sourceId, std::string_view sourceScreenName, std::string_view targetId,
                             std::string_view targetScreenName);
  // Multipart POSTs to "statuses/upload_pic." and "account/update_profile_image." + format.
  WebResponse uploadPicture(const Bytes& picture);
  WebResponse uploadProfileImage(const Bytes& picture);
  WebResponse uploadUrlText(std::string_view status, std::string_view picId, std::string_view url);
  WebResponse trends(std::string_view userId, int page, int count);
  WebResponse trendStatuses(std::string_view trendName);
  WebResponse followTrend(std::string_view trendName);
  WebResponse destroyTrend(std::string_view trendId);
  WebResponse hourlyTrends(std::string_view baseApp);
  WebResponse dailyTrends(std::string_view baseApp);
  WebResponse weeklyTrends(std::string_view baseApp);
  WebResponse friendIds(std::string_view userId, std::string_view screenName, std::string_view cursor, int count);
  WebResponse followerIds(std::string_view userId, std::string_view screenName, std::string_view cursor, int count);
  WebResponse updatePrivacy(int comment, int message, int realname, int geo, int badge);
  WebResponse getPrivacy();
  WebResponse createBlock(std::string_view userId, std::string_view screenName);
  WebResponse destroyBlock(std::string_view userId, std::string_view screenName);
  WebResponse blockExists(std::string_view userId, std::string_view screenName);
  WebResponse blocking(int page, int count);
  WebResponse blockingIds(int page, int count);
  WebResponse tags(std::string_view userId, int page, int count);
  WebResponse createTags(const std::vector<Text>& tags);
  WebResponse tagSuggestions(int count);
  WebResponse destroyTag(std::string_view tagId);
  WebResponse destroyTags(const std::vector<Text>& ids);
  WebResponse rateLimitStatus();
  WebResponse atUserSuggestions(std::string_view q, int count, int type, int range);
  WebResponse favorites(int page);
  WebResponse createFavorite(std::string_view id);
  WebResponse destroyFavorite(std::string_view id);
  WebResponse destroyFavorites(std::string_view ids);
  // Unsigned, and also without a created session.
  WebResponse helpTest();
  WebResponse shortUrlShareStatuses(std::string_view urlShort, int count, int page);
  WebResponse shortUrlClicks(std::string_view urlShort);
  WebResponse shortenUrl(std::string_view urlLong);

  const Text& authorizationUrl() const { return authorizationUrl_; }
  // The last answer verifyCredentials loaded.
  const XmlDocument& responseDocument() const { return responseDocument_; }

  // The process-wide last error: replaced by every failure that records a text, never cleared.
  static const Text& lastError();
  static void recordError(Text text);
  // The same for a text written in this program's (UTF-8) sources.
  static void recordErrorUtf8(std::string_view utf8);

  // Tests replace how the authorisation page is opened.
  void setBrowserOpener(std::function<void(const Text&)> opener) { openBrowser_ = std::move(opener); }
  RequestSigner& signer() { return signer_; }

 private:
  // Common checks of the endpoint calls; each records its text and returns false.
  bool requireCreated();
  bool requireLoggedIn();
  // The API address of `path` + "." + format.
  Text formatted(std::string_view path) const;
  // A signed call of the catalog's common shape with the session's token; `params` empty gives
  // the query form.
  WebResponse signedCall(std::string_view url, SignMode mode, std::string_view method, std::string_view params) {
    return signer_.call(url, {}, token_, mode, method, params);
  }
  // The same, for a created session only.
  WebResponse endpoint(std::string_view path, std::string_view method, SignMode mode, std::string_view params);
  // A user pair ("user_id" or "screen_name") is required: "参数为空" when neither is given.
  WebResponse endpointForUser(std::string_view path, std::string_view method, std::string_view userId,
                              std::string_view screenName);

  void armSigner() { signer_.init(signerGuard(), appSecret_, tokenSecret_, appKey_); }

  Text appKey_;
  Text appSecret_;
  bool created_ = false;
  Text token_;
  Text tokenSecret_;
  int loginState_ = 0;
  RequestSigner signer_;
  XmlDocument responseDocument_;
  Text format_ = "xml";
  Text authorizationUrl_;
  WebRequester requester_;
  std::function<void(const Text&)> openBrowser_;
};

}  // namespace nimbo::weibo
