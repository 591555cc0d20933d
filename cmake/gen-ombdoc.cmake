# The documentation tool's comment scanner tables.
omb_add_lexer(${CMAKE_SOURCE_DIR}/tools/ombdoc/comment.rules comment_lex OMBDOC_GENERATED)
