# The resource index: generated from the files under assets/ on every build (it is cheap), written to
# the build's generated-assets root, where engine::Assets finds "Configs/ResourceFiles".
add_custom_target(resource_index ALL
  COMMAND resource-index --assets ${PROJECT_SOURCE_DIR}/assets
          --output ${PROJECT_BINARY_DIR}/assets/Configs/ResourceFiles.json
  DEPENDS resource-index
  COMMENT "Indexing assets"
  VERBATIM)
